#pragma once

#include <atomic>

namespace gam
{

    class DomainObserver;

    /**
    The one sample rate that every kit object of the process follows (44100
    until first set).

    The rate is read lock-free from any thread. Changing it walks the
    registered observers under a lock, on the thread that made the change;
    observers only recompute scalar increments and coefficients there. No
    buffer is ever freed or resized from that walk, because another instance
    may be processing with it on its own audio thread at that moment: buffers
    are sized by their owners' preparation only.
*/
    class Domain
    {
    public:
        Domain() = delete;

        static constexpr double defaultSampleRate = 44100.0;

        /** The shared rate in Hz; safe from any thread. */
        static double getSampleRate() noexcept { return sharedRate.load (std::memory_order_relaxed); }

        /** 1 / the shared rate. */
        static double getSamplePeriod() noexcept;

        /** Sets the shared rate and tells every observer, in registration order.
        Ignores rates that are not positive and finite, and repeats of the
        rate in force. Not for the audio thread: it takes the observer lock.
    */
        static void setSampleRate (double newSampleRate);

    private:
        friend class DomainObserver;

        // Read on every sample by smoothers: a plain relaxed load, inline.
        static inline std::atomic<double> sharedRate { defaultSampleRate };

        /** Registration also hands the observer the rate in force, under the
        same lock as the walk, so it can never keep a stale rate. Both do
        nothing when the observer is already in, or already out of, the list.
    */
        static void addObserver (DomainObserver* observer);
        static void removeObserver (DomainObserver* observer);
    };

} // namespace gam
