#include "pendrel/PendrelDSP.h"

#include "pendrel/PendrelDelayTimes.h"

#include <cmath>

namespace
{
    constexpr int numTaps = 2;
    constexpr double clearSegmentSeconds = 0.01;
    constexpr int clearHoldStage = 1;
}

PendrelDSP::PendrelDSP (PendrelTapWindows& windows)
    : clearTimer (clearSegmentSeconds, clearSegmentSeconds, clearSegmentSeconds, 1.0f, 1.0f, 0.0f),
      jitterClock (440.0f, 0.0),
      line (maxDelaySeconds, numTaps, gam::Delay::Interpolation::linear),
      filter (gam::Biquad::lowPass),
      tapCrossfader (windows),
      outputGain (1.0, 0.01),
      shaper (PendrelShaper::softClip)
{
    // Rise, hold, fall: a request is served while the timer holds. Released at
    // once, so a new channel's timer has run out about 20 ms in.
    clearTimer.setSustainPoint (clearHoldStage);
    clearTimer.release();
}

void PendrelDSP::prepare()
{
    line.prepare();
}

float PendrelDSP::processSample (float x) noexcept
{
    updateDelayTime();

    // At rest (no request, timer released and run out) the clear timer has
    // nothing to do and stands still.
    if (clearRequested || ! clearTimer.isReleased())
        serviceClearRequest();

    if (! clearTimer.isDone())
        clearTimer.next();

    line.write (shaper.process (x + feedback * lastOutput));

    const auto tap1 = line.readTap (1);
    const auto tap0 = line.readTap (0);
    const auto y = filter.processSample (tapCrossfader.process (tap0, tap1));
    lastOutput = y;

    return shaper.process ((float) ((double) y * outputGain.getNextValue()));
}

void PendrelDSP::updateDelayTime() noexcept
{
    using namespace PendrelDelayTimes;

    if (timeInputsChanged)
    {
        timeInputsChanged = false;

        auto seconds = tempoSyncOn ? tempoSync.getDelaySecondsForDivision (getDivisionIndex (mainValue))
                                   : getFreeSeconds (mainValue);

        if (offsetOn && offsetValue != 0.0f)
        {
            if (tempoSyncOn)
            {
                const auto offsetSeconds = tempoSync.getDelaySecondsForDivision (getDivisionIndex (std::abs (offsetValue)));
                seconds = offsetValue > 0.0f ? seconds + offsetSeconds : seconds - offsetSeconds;
            }
            else
            {
                seconds = seconds + getOffsetSeconds (offsetValue);
            }
        }

        delayTime = limitSeconds (seconds);

        // One jitter value per delay period. The clock keeps its increment in
        // step with the shared rate by itself, so it only needs a new
        // frequency when the time changes.
        jitterClock.setFrequency (1.0f / delayTime);
    }

    if (jitterClock.cycle())
        jitterValue = jitterNoise.next();

    if (tapCrossfader.advanceClockA())
        line.setTapSeconds (0, getJitteredSeconds (delayTime));

    if (tapCrossfader.advanceClockB())
        line.setTapSeconds (1, getJitteredSeconds (delayTime));
}

float PendrelDSP::getJitteredSeconds (float seconds) const noexcept
{
    return PendrelDelayTimes::limitSeconds (seconds + seconds * jitterAmount * jitterValue);
}

void PendrelDSP::serviceClearRequest() noexcept
{
    if (clearRequested)
    {
        if (clearTimer.isDone())
            clearTimer.reset();

        // Only an armed hold counts: a request arriving while the released
        // timer runs out waits until it has finished.
        if (clearTimer.isSustaining())
        {
            emptyChannel();
            clearRequested = false;
        }
    }
    else if (! clearTimer.isReleased())
    {
        clearTimer.release();
    }
}

void PendrelDSP::clearNow() noexcept
{
    emptyChannel();
}

void PendrelDSP::emptyChannel() noexcept
{
    // Everything that could still sound: without the filter, DC blocker and
    // feedback states a cleared line would start with a decaying thump.
    filter.clearState();
    line.clear();
    tapCrossfader.clearState();
    lastOutput = 0.0f;
}

void PendrelDSP::setFilterMode (int mode) noexcept
{
    if (mode == filterType)
        return;

    filterType = mode;
    filter.setType (mode);
}
