/*
 * Holds the one rate and pushes each change to the registered observers. The same mutex covers
 * add, remove and the whole walk, and it is not recursive, so sampleRateChanged must not call
 * setRate, add or remove.
 */
#include "framework/dsp/SampleRate.h"

#include <algorithm>

SampleRate& SampleRate::instance()
{
    // Built on first use. Every Observer's base constructor comes through here, so the record
    // outlives even static observers.
    static SampleRate record;
    return record;
}

void SampleRate::setRate (double x)
{
    if (! isUsable (x))
        return;

    const std::lock_guard<std::mutex> guard (lock);

    if (x == currentRate.load (std::memory_order_relaxed))
        return;

    currentRate.store (x, std::memory_order_relaxed);

    for (auto* observer : observers)
    {
        // The copy is updated first because sampleRateChanged computes from it.
        observer->rate = x;
        observer->sampleRateChanged();
    }
}

void SampleRate::add (Observer* observer)
{
    const std::lock_guard<std::mutex> guard (lock);

    // The flag keeps an observer from being listed, and so notified, twice.
    if (observer->registered)
        return;

    observers.push_back (observer);
    observer->registered = true;

    // A change made while the observer was being built reached no one.
    const auto x = currentRate.load (std::memory_order_relaxed);

    if (observer->rate != x)
    {
        observer->rate = x;
        observer->sampleRateChanged();
    }
}

void SampleRate::remove (Observer* observer)
{
    const std::lock_guard<std::mutex> guard (lock);

    // Lets the base destructor call this again after the derived class has already left.
    if (! observer->registered)
        return;

    observers.erase (std::remove (observers.begin(), observers.end(), observer), observers.end());
    observer->registered = false;
}

//==============================================================================
SampleRate::Observer::Observer()
    : rate (SampleRate::instance().getRate())
{
}

SampleRate::Observer::~Observer()
{
    // Normally a no-op: the derived destructor has already left the list.
    SampleRate::instance().remove (this);
}

void SampleRate::Observer::startObservingSampleRate()
{
    SampleRate::instance().add (this);
}

void SampleRate::Observer::stopObservingSampleRate()
{
    SampleRate::instance().remove (this);
}
