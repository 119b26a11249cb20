#pragma once

#include "pendrel/PendrelWindowSine.h"

#include <cstdint>

/**
    The cross-fade windows of the tap clocks: sin^2 (p P), p a clock phase as
    a float fraction of a cycle, P = 3.14285714285714 (slightly above pi, so
    two windows half a cycle apart sum to 1 within about 6.3e-4).

    The two channels of a processor run their clocks in step, so they ask for
    the same windows on every sample: one cache shared by both computes each
    window once. Clock B is always half a cycle from clock A, so the top bit
    of the phase keeps their entries apart. Loops that run many samples with
    the same settings take whole runs of windows instead (getRun). Audio
    thread only.
*/
class PendrelTapWindows
{
public:
    static constexpr double windowPi = 3.14285714285714;

    PendrelTapWindows() noexcept
    {
        for (uint32_t i = 0; i < 2; ++i)
            slots[i] = { i << 31, getWindow (i << 31) };
    }

    /** The window of a phase, computed only when it differs from the last
        one asked for in its half of the cycle.
    */
    double get (uint32_t phase) noexcept
    {
        auto& slot = slots[phase >> 31];

        if (slot.phase != phase)
            slot = { phase, getWindow (phase) };

        return slot.window;
    }

    static double getWindow (uint32_t phase) noexcept
    {
        const auto fraction = (double) (float) ((double) phase * (1.0 / 4294967296.0));
        const auto s = PendrelWindowSine::sineOfWindowAngle (fraction * windowPi);
        return s * s;
    }

    static constexpr int maxRunLength = 128;

    /** The windows a clock standing at phase meets in its next numSamples
        steps of increment: entry k is the window of phase + (k + 1) increment
        (numSamples at most maxRunLength). A run asked for again, as the other
        channel's clock in step does, comes from the cache. The entries stay
        valid until two further runs that differ from it have been asked for,
        so a channel may hold both of its clocks' runs at once.
    */
    const double* getRun (uint32_t phase, uint32_t increment, int numSamples) noexcept
    {
        for (int i = 0; i < 2; ++i)
        {
            const auto& run = runs[i];

            if (run.phase == phase && run.increment == increment && run.length >= numSamples)
            {
                lastRun = i;
                return run.windows;
            }
        }

        lastRun = 1 - lastRun;
        auto& run = runs[lastRun];
        run.phase = phase;
        run.increment = increment;
        run.length = numSamples;
        getWindows (phase, increment, numSamples, run.windows);
        return run.windows;
    }

    /** How many windows at a time this processor computes. (One comes
        first: it is what widestLanes reads before it is found.)
    */
    enum class Lanes
    {
        one = 0,
        two,
        four
    };

    static const Lanes widestLanes;

    /** The windows of phase + increment, phase + 2 increment, and so on. */
    static void getWindows (uint32_t phase, uint32_t increment, int numSamples, double* windows) noexcept
    {
        getWindows (phase, increment, numSamples, windows, widestLanes);
    }

    /** The same, at most lanes at a time (no wider than widestLanes); every
        width gives the same bits.
    */
    static void getWindows (uint32_t phase, uint32_t increment, int numSamples, double* windows,
                            [[maybe_unused]] Lanes lanes) noexcept
    {
        int k = 0;

#if PENDREL_WINDOW_SINE_AVX
        if (lanes == Lanes::four)
        {
            k = getWindowsFourAtATime (phase, increment, numSamples, windows);
            phase += (uint32_t) k * increment;
        }
#endif

#if PENDREL_WINDOW_SINE_SSE2
        // Two at a time, each with the steps of getWindow.
        for (; lanes != Lanes::one && k + 2 <= numSamples; k += 2)
        {
            const auto first = phase + increment;
            phase = first + increment;

            auto fractions = _mm_mul_pd (_mm_set_pd ((double) phase, (double) first), _mm_set1_pd (1.0 / 4294967296.0));
            fractions = _mm_cvtps_pd (_mm_cvtpd_ps (fractions));
            const auto s = PendrelWindowSine::sineOfWindowAngles (_mm_mul_pd (fractions, _mm_set1_pd (windowPi)));
            _mm_storeu_pd (windows + k, _mm_mul_pd (s, s));
        }
#endif

        for (; k < numSamples; ++k)
        {
            phase += increment;
            windows[k] = getWindow (phase);
        }
    }

private:
#if PENDREL_WINDOW_SINE_AVX
    // Whole fours of the windows of phase + increment and on; how many it wrote.
    static int getWindowsFourAtATime (uint32_t phase, uint32_t increment, int numSamples, double* windows) noexcept;
#endif

    struct Slot
    {
        uint32_t phase;
        double window;
    };

    struct Run
    {
        uint32_t phase = 0, increment = 0;
        int length = 0;
        double windows[maxRunLength];
    };

    Slot slots[2];
    Run runs[2];
    int lastRun = 0;
};
