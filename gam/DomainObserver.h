#pragma once

#include <atomic>

namespace gam
{

/**
    Base of the kit objects whose increments or coefficients depend on the
    shared sample rate. Construction registers the object with the Domain and
    destruction removes it; a copy registers on its own.

    onDomainChange runs on the thread that changed the rate, while the
    observer list is locked, possibly while the object's owner is processing
    on another thread; overrides must only recompute scalars, never allocate,
    free or resize anything, and must not create or destroy observers.
*/
class DomainObserver
{
public:
    DomainObserver();
    DomainObserver (const DomainObserver&);
    DomainObserver& operator= (const DomainObserver&) noexcept { return *this; }
    virtual ~DomainObserver();

    /** The shared rate as last delivered to this object. */
    double getDomainRate() const noexcept { return domainRate.load (std::memory_order_relaxed); }

protected:
    /** The shared rate changed to newSampleRate (see the class notes). */
    virtual void onDomainChange (double newSampleRate);

private:
    friend class Domain;
    void deliverDomainRate (double newSampleRate);

    std::atomic<double> domainRate { 0.0 };
};

} // namespace gam
