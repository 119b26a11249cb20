#pragma once

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

/**
    The process-wide sample rate of the plug-ins' own DSP classes (44100 until
    first set; every product's preparation sets it with the kit's shared rate,
    CvPluginProcessor::setSharedSampleRate), with the ordered list of observers
    that recompute their coefficients when it changes.

    Registration, removal and the walk in setRate share one lock. setRate
    runs from a host's preparation call; since the record is process-wide,
    another instance may be processing meanwhile: observers must only update
    values there and never replace a buffer that processing may be using.

    For the same reason an observer is told of changes only while it is
    whole: the most derived class calls startObservingSampleRate as the last
    step of each of its constructors and stopObservingSampleRate as the first
    step of its destructor. Until then it works from the rate in force when
    its base was built; startObservingSampleRate hands it any change made
    meanwhile.
*/
class SampleRate
{
public:
    class Observer
    {
    public:
        /** Copies the rate in force; not yet on the list (see above). */
        Observer();
        /** A copy registers only when its own constructor says so. */
        Observer (const Observer&) = delete;
        Observer& operator= (const Observer&) noexcept { return *this; }

        /** Leaves the list, should the derived class not have done so. */
        virtual ~Observer();

        /** The rate changed; rate already holds the new value. Runs under the
            list lock on the thread that changed the rate, or on the one that
            registered the observer when the rate moved while it was built.
        */
        virtual void sampleRateChanged() = 0;

        double getRate() const noexcept { return rate; }

    protected:
        /** Joins the end of the list; a rate changed since construction is
            delivered at once. Nothing when already on the list.
        */
        void startObservingSampleRate();

        /** Leaves the list; after it returns no notification is under way. */
        void stopObservingSampleRate();

        double rate;

    private:
        friend class SampleRate;
        bool registered = false;
    };

    /** The process-wide record. */
    static SampleRate& instance();

    /** Sets the rate and notifies every observer in registration order;
        nothing when x equals the current rate or is no usable rate.
    */
    void setRate (double x);

    /** A rate anything can be timed by: finite and above 0. A host's
        preparation with any other leaves the rate before in force.
    */
    static bool isUsable (double x) noexcept { return std::isfinite (x) && x > 0.0; }

    /** Lock-free, from any thread. */
    double getRate() const noexcept { return currentRate.load (std::memory_order_relaxed); }

private:
    SampleRate() = default;

    void add (Observer* observer);
    void remove (Observer* observer);

    std::mutex lock;
    std::vector<Observer*> observers;
    std::atomic<double> currentRate { 44100.0 };
};
