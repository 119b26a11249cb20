#pragma once

#include <atomic>
#include <mutex>
#include <vector>

/**
    The process-wide sample rate of the plug-ins' own DSP classes (44100 until
    first set), separate from the DSP kit's shared rate, with the ordered list
    of observers that recompute their coefficients when it changes.

    Registration, removal and the walk in setRate share one lock. setRate
    runs from a host's preparation call; since the record is process-wide,
    another instance may be processing meanwhile: observers must only update
    values there and never replace a buffer that processing may be using.
*/
class SampleRate
{
public:
    class Observer
    {
    public:
        /** Registers at the end of the list and copies the rate in force. */
        Observer();
        Observer (const Observer&);
        Observer& operator= (const Observer&) noexcept { return *this; }

        /** Unregisters. */
        virtual ~Observer();

        /** The rate changed; rate already holds the new value. Runs under the
            list lock on the thread that changed the rate.
        */
        virtual void sampleRateChanged() = 0;

        double getRate() const noexcept { return rate; }

    protected:
        /** Leaves the list early. A derived class whose destruction may
            overlap a rate change on another thread calls this first in its
            destructor, so no notification reaches it half-destroyed.
        */
        void stopObservingSampleRate();

        double rate;

    private:
        friend class SampleRate;
        bool registered = false;
    };

    /** The process-wide record. */
    static SampleRate& instance();

    /** Sets the rate and notifies every observer in registration order;
        nothing when x equals the current rate.
    */
    void setRate (double x);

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
