#pragma once

#include "gam/Accum.h"
#include "gam/BlockDC.h"
#include "pendrel/PendrelTapWindows.h"

#include <cstdint>

/**
    The two 10 Hz tap clocks of a delay channel, half a cycle apart, and the
    cross-fade between the two taps they time: tap 0 is heard through the
    window of clock A, tap 1 through that of clock B (PendrelTapWindows). Each
    window is (nearly) silent when its clock wraps, which is when the channel
    moves that tap, so a time change never jumps. The sum is then DC-blocked
    (35 Hz).
*/
class PendrelTapCrossfader
{
public:
    static constexpr float clockHz = 10.0f;

    /** windows: the cache this crossfader shares with its processor's other
        channel; it must outlive the crossfader.
    */
    explicit PendrelTapCrossfader (PendrelTapWindows& windows);

    /** Each advances its clock one sample; true when it wrapped. */
    bool advanceClockA() noexcept { return clockA.cycle(); }
    bool advanceClockB() noexcept { return clockB.cycle(); }

    /** a^2 t0 + b^2 t1 at the clocks' present phases, then the DC blocker. */
    float process (float tap0, float tap1) noexcept
    {
        return dcBlocker.process (
            mixTaps (windows.get (clockA.getPhaseUnits()), tap0, windows.get (clockB.getPhaseUnits()), tap1));
    }

    /** The windowed sum of the taps, in double, as a float. */
    static float mixTaps (double windowA, float tap0, double windowB, float tap1) noexcept
    {
        return (float) (windowA * tap0 + windowB * tap1);
    }

    /** Empties the DC blocker. */
    void clearState() noexcept { dcBlocker.reset(); }

    const gam::Accum& getClockA() const noexcept { return clockA; }
    const gam::Accum& getClockB() const noexcept { return clockB; }
    const gam::BlockDC& getDCBlocker() const noexcept { return dcBlocker; }

    // For a loop that advances the clocks and runs the DC blocker on its own
    // copies, taking the windows a run at a time.
    PendrelTapWindows& getWindows() noexcept { return windows; }
    gam::BlockDC& getDCBlocker() noexcept { return dcBlocker; }

    void setClockPhases (uint32_t phaseA, uint32_t phaseB) noexcept
    {
        clockA.setPhaseUnits (phaseA);
        clockB.setPhaseUnits (phaseB);
    }

private:
    PendrelTapWindows& windows;
    gam::Accum clockA, clockB;
    gam::BlockDC dcBlocker;
};
