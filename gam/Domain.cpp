/*
 * Keeps one process-wide list of objects that follow the shared sample rate and pushes each change
 * to them. Changing the rate, joining the list and leaving it all take the same mutex, so none of
 * them overlaps another. An observer copies the rate when it is built, joins later through
 * observeDomain, and from then on has its copy refreshed just before its onDomainChange hook runs.
 */
#include "gam/Domain.h"
#include "gam/DomainObserver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace gam
{

    namespace
    {
        struct ObserverRegistry
        {
            std::mutex lock;
            std::vector<DomainObserver*> observers;
        };

        // Built on first use, so an observer that is itself a static object can register before
        // this file's globals would have been initialised.
        ObserverRegistry& getRegistry()
        {
            static ObserverRegistry registry;
            return registry;
        }
    }

    double Domain::getSamplePeriod() noexcept
    {
        return 1.0 / getSampleRate();
    }

    void Domain::setSampleRate (double newSampleRate)
    {
        // Keeps zero, negative and not-a-number rates out of a value that getSamplePeriod and Seg
        // divide by.
        if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
            return;

        auto& registry = getRegistry();
        const std::lock_guard<std::mutex> guard (registry.lock);

        if (newSampleRate == sharedRate.load (std::memory_order_relaxed))
            return;

        // Stored under the lock, so an observer registering meanwhile either sees
        // the new rate or is in the list walked below.
        sharedRate.store (newSampleRate, std::memory_order_relaxed);

        // The mutex is not recursive and stays held here, so a hook must not set the rate or join
        // or leave the list.
        for (auto* observer : registry.observers)
            observer->deliverDomainRate (newSampleRate);
    }

    void Domain::addObserver (DomainObserver* observer)
    {
        auto& registry = getRegistry();
        const std::lock_guard<std::mutex> guard (registry.lock);

        if (observer->observing)
            return;

        // Added before the flag is set: if push_back throws, the observer is not marked as listed.
        registry.observers.push_back (observer);
        observer->observing = true;

        // A change made while the object was being built reached no one.
        const auto rate = sharedRate.load (std::memory_order_relaxed);

        if (observer->getDomainRate() != rate)
            observer->deliverDomainRate (rate);
    }

    void Domain::removeObserver (DomainObserver* observer)
    {
        auto& registry = getRegistry();
        const std::lock_guard<std::mutex> guard (registry.lock);

        if (! observer->observing)
            return;

        auto& list = registry.observers;
        // std::remove keeps the order of those that stay, so the walk still follows registration
        // order.
        list.erase (std::remove (list.begin(), list.end(), observer), list.end());
        observer->observing = false;
    }

    //==============================================================================
    DomainObserver::DomainObserver() noexcept
        : domainRate (Domain::getSampleRate())
    {
    }

    DomainObserver::~DomainObserver()
    {
        // Normally a no-op: the derived destructor has already left the list.
        Domain::removeObserver (this);
    }

    void DomainObserver::observeDomain()
    {
        Domain::addObserver (this);
    }

    void DomainObserver::stopObservingDomain()
    {
        Domain::removeObserver (this);
    }

    void DomainObserver::onDomainChange (double)
    {
    }

    void DomainObserver::deliverDomainRate (double newSampleRate)
    {
        // Stored before the hook runs, because overrides such as Seg's read getDomainRate and
        // ignore the argument.
        domainRate.store (newSampleRate, std::memory_order_relaxed);
        onDomainChange (newSampleRate);
    }

} // namespace gam
