#include "kestrum/DelayLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

DelayLine::DelayLine (double initialDelaySeconds, double maximumDelaySeconds)
    : maximumTimeSeconds (maximumDelaySeconds),
      currentDelaySeconds (initialDelaySeconds),
      targetDelaySeconds (initialDelaySeconds),
      takenTargetSeconds (initialDelaySeconds)
{
    prepare (rate);
    startObservingSampleRate();
}

DelayLine::~DelayLine()
{
    stopObservingSampleRate();
}

int DelayLine::lengthForRate (double sampleRate) const noexcept
{
    // Two samples at least, so the interpolating read always has a pair.
    return std::max (2, (int) (maximumTimeSeconds * sampleRate));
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
    const auto steps = rampLength.load (std::memory_order_relaxed);

    if (steps > 0)
    {
        rampIncrement = (takenTargetSeconds - currentDelaySeconds) / steps;
        rampCounter = 0;
        rampFinished = false;
    }
    else
    {
        currentDelaySeconds = takenTargetSeconds;
        rampFinished = true;
    }
}

void DelayLine::jumpTo (double seconds) noexcept
{
    targetDelaySeconds = takenTargetSeconds = currentDelaySeconds = seconds;
    rampCounter = 0;
    rampFinished = true;
}

void DelayLine::updateReadPosition() noexcept
{
    readPositionFor = currentDelaySeconds;
    readRateFor = rate;

    const auto delaySamples = std::max (0.0, currentDelaySeconds * rate);
    const auto whole = std::floor (delaySamples);
    readFraction = delaySamples - whole;
    readSteps = (int) std::min (whole, (double) std::numeric_limits<int>::max() / 2);
}
