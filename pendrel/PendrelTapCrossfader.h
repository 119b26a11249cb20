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
        const auto mixed = (float) (windows.get (clockA.getPhaseUnits()) * tap0 + windows.get (clockB.getPhaseUnits()) * tap1);
        return dcBlocker.process (mixed);
    }

    /** Empties the DC blocker. */
    void clearState() noexcept { dcBlocker.reset(); }

    const gam::Accum& getClockA() const noexcept { return clockA; }
    const gam::Accum& getClockB() const noexcept { return clockB; }
    const gam::BlockDC& getDCBlocker() const noexcept { return dcBlocker; }

private:
    PendrelTapWindows& windows;
    gam::Accum clockA, clockB;
    gam::BlockDC dcBlocker;
};
