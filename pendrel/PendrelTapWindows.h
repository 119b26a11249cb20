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
    of the phase keeps their entries apart. Audio thread only.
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

private:
    struct Slot
    {
        uint32_t phase;
        double window;
    };

    Slot slots[2];
};
