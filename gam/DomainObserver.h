#pragma once

#include <atomic>

namespace gam
{

    /**
    Base of the kit objects whose increments or coefficients depend on the
    shared sample rate.

    Another instance may change the rate on its own thread at any moment, so
    an object is told of changes only while it is whole: the most derived
    class calls observeDomain as the last step of each of its constructors
    and stopObservingDomain as the first step of its destructor. Until then
    the object works from the rate in force when its base was built, and
    observeDomain hands it any change made meanwhile. Copying is left to the
    derived class for the same reason: a copy must register itself.

    onDomainChange runs on the thread that changed the rate (or registered
    the object), while the observer list is locked, possibly while the
    object's owner is processing on another thread; overrides must only
    recompute scalars, never allocate, free or resize anything, and must not
    create or destroy observers.
*/
    class DomainObserver
    {
    public:
        DomainObserver (const DomainObserver&) = delete;
        DomainObserver& operator= (const DomainObserver&) noexcept { return *this; }
        virtual ~DomainObserver();

        /** The shared rate as last delivered to this object. */
        double getDomainRate() const noexcept { return domainRate.load (std::memory_order_relaxed); }

    protected:
        /** Takes the rate in force; not yet told of changes (see the class notes). */
        DomainObserver() noexcept;

        /** Joins the list; a rate changed since construction is delivered at once. */
        void observeDomain();

        /** Leaves the list; after it returns no notification is under way. */
        void stopObservingDomain();

        /** The shared rate changed to newSampleRate (see the class notes). */
        virtual void onDomainChange (double newSampleRate);

    private:
        friend class Domain;
        void deliverDomainRate (double newSampleRate);

        std::atomic<double> domainRate;
        bool observing = false; // guarded by the observer list's lock
    };

} // namespace gam
