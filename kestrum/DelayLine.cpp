#include "kestrum/DelayLine.h"

#include <algorithm>
#include <limits>

DelayLine::DelayLine (double initialDelaySeconds, double maximumDelaySeconds)
    : maximumTimeSeconds (maximumDelaySeconds),
      targetDelaySeconds (initialDelaySeconds),
      takenTargetSeconds (initialDelaySeconds)
{
    prepare (rate);
    jumpTo (initialDelaySeconds);
    startObservingSampleRate();
}

DelayLine::~DelayLine()
{
    stopObservingSampleRate();
}

int DelayLine::lengthForRate (double sampleRate) const noexcept
{
    // The longest delay reads the sample written that many samples before the
    // newest one: one more than the delay, and two at least for a read
    // between two samples.
    return std::max (2, wholeSamples (maximumTimeSeconds, sampleRate) + 1);
}

void DelayLine::prepare (double sampleRate)
{
    const auto needed = std::max (lengthForRate (sampleRate), lengthForRate (rate));

    if (needed > capacity.load (std::memory_order_relaxed))
    {
        buffer.assign ((size_t) needed, 0.0);
        capacity.store (needed, std::memory_order_relaxed);
    }

    sampleRateChanged();

    if (getLength() != clearedLength)
        clear();
}

void DelayLine::clear() noexcept
{
    buffer.fill (0.0);
    clearedLength = getLength();
    writeIndex %= clearedLength;
    zerosCountedFor = clearedLength;
    zerosWritten = clearedLength;
}

void DelayLine::sampleRateChanged()
{
    rampLength.store ((int) (rate * glideSeconds), std::memory_order_relaxed);

    // Never beyond the buffer that is there: it may be in use right now.
    const auto newLength = std::min (lengthForRate (rate), capacity.load (std::memory_order_relaxed));
    length.store (newLength, std::memory_order_relaxed);
}

void DelayLine::startRamp() noexcept
{
    takenTargetSeconds = targetDelaySeconds;
    rampEndSamples = wholeSamples (takenTargetSeconds, delayRateFor);
    const auto steps = rampLength.load (std::memory_order_relaxed);

    if (steps > 0)
    {
        rampIncrement = (rampEndSamples - delaySamples) / steps;
        rampCounter = 0;
        rampFinished = false;
    }
    else
    {
        delaySamples = rampEndSamples;
        rampFinished = true;
    }
}

// Audio thread, once it sees a rate another instance's preparation set: the
// delay keeps its time. A glide under way goes on from where the read stands
// to the target's whole delay at the new rate, over a whole glide.
void DelayLine::followRate() noexcept
{
    const auto newRate = rate;
    const auto wasGliding = ! rampFinished && delayRateFor > 0.0;

    if (wasGliding)
        delaySamples *= newRate / delayRateFor;

    delayRateFor = newRate;

    if (wasGliding)
    {
        startRamp();
    }
    else
    {
        delaySamples = rampEndSamples = wholeSamples (takenTargetSeconds, newRate);
        rampFinished = true;
    }
}

void DelayLine::jumpTo (double seconds) noexcept
{
    targetDelaySeconds = takenTargetSeconds = seconds;
    delayRateFor = rate;
    delaySamples = rampEndSamples = wholeSamples (seconds, delayRateFor);
    rampCounter = 0;
    rampFinished = true;
}

void DelayLine::updateReadPosition() noexcept
{
    readPositionFor = delaySamples;

    const auto position = std::max (0.0, delaySamples);
    const auto whole = std::floor (position);
    readFraction = position - whole;
    readSteps = (int) std::min (whole, (double) std::numeric_limits<int>::max() / 2);
}
