#pragma once

#include "framework/dsp/SampleRate.h"

#include <atomic>
#include <vector>

/**
    The lookahead delay: a circular buffer of double samples read with linear
    interpolation. A new target delay is reached by a linear glide of 0.3 s,
    so a lookahead change never jumps.

    The buffer is only ever allocated by the owner's preparation (prepare) or
    at construction. A rate change made by another instance arrives on that
    instance's thread while this one may be processing; it then only moves the
    wrap point inside the buffer already there.
*/
class DelayLine : public SampleRate::Observer
{
public:
    DelayLine (double initialDelaySeconds, double maximumDelaySeconds);
    ~DelayLine() override;

    /** Owner's preparation, never while processing: makes room for the
        maximum time at this rate and clears the buffer when its length changes.
    */
    void prepare (double sampleRate);

    /** Writes one sample and returns the sample the current delay reads
        (rounded to single precision). A delay of 0 returns x itself.
    */
    double process (double x) noexcept;

    /** The delay to glide to, in seconds. */
    void setTarget (double seconds) noexcept { targetDelaySeconds = seconds; }
    double getTarget() const noexcept { return targetDelaySeconds; }
    double getCurrentDelay() const noexcept { return currentDelaySeconds; }
    double getLastOutput() const noexcept { return lastOutput; }
    double getMaximumTime() const noexcept { return maximumTimeSeconds; }
    int getLength() const noexcept { return length.load (std::memory_order_relaxed); }
    int getRampLength() const noexcept { return rampLength.load (std::memory_order_relaxed); }

    void sampleRateChanged() override;

private:
    static constexpr double glideSeconds = 0.3;

    int lengthForRate (double sampleRate) const noexcept;
    void clear() noexcept;
    void startRamp() noexcept;
    void updateReadPosition() noexcept;

    std::vector<double> buffer;
    std::atomic<int> capacity { 0 };
    int writeIndex = 0;
    std::atomic<int> length { 0 };
    int lastWriteIndex = 0;
    double lastOutput = 0.0;
    double maximumTimeSeconds;
    double currentDelaySeconds;
    double rampIncrement = 0.0;
    std::atomic<int> rampLength { 0 };
    int rampCounter = 0;
    bool rampFinished = true;
    double targetDelaySeconds;
    double takenTargetSeconds;
    int clearedLength = 0;

    // The read position, worked out again only when the delay or the rate moves.
    double readPositionFor = -1.0;
    double readRateFor = 0.0;
    int readSteps = 0;
    double readFraction = 0.0;
};

inline double DelayLine::process (double x) noexcept
{
    if (targetDelaySeconds != takenTargetSeconds)
        startRamp();

    if (! rampFinished)
    {
        ++rampCounter;
        currentDelaySeconds += rampIncrement;

        if (rampCounter >= rampLength.load (std::memory_order_relaxed))
        {
            // The sum of the steps may miss the target by a rounding error.
            currentDelaySeconds = takenTargetSeconds;
            rampFinished = true;
        }
    }

    const auto size = length.load (std::memory_order_relaxed);
    auto write = writeIndex;

    if (write >= size)
        write %= size;

    buffer[(size_t) write] = x;
    lastWriteIndex = write;
    write = write + 1 < size ? write + 1 : 0;
    writeIndex = write;

    if (currentDelaySeconds != readPositionFor || rate != readRateFor)
        updateReadPosition();

    // The wrap point may have moved since (another instance's rate change).
    const auto steps = readSteps < size - 2 ? readSteps : size - 2;

    auto i0 = write - steps - 1;
    if (i0 < 0)
        i0 += size;

    auto i1 = i0 - 1;
    if (i1 < 0)
        i1 += size;

    lastOutput = (float) (readFraction * buffer[(size_t) i1] + (1.0 - readFraction) * buffer[(size_t) i0]);
    return lastOutput;
}
