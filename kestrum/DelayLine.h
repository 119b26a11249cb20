#pragma once

#include "framework/dsp/SampleRate.h"
#include "gam/CommittedArray.h"

#include <algorithm>
#include <atomic>
#include <cmath>

/**
    The lookahead delay: a circular buffer of double samples. It delays by a
    whole number of samples, so the delayed signal passes unfiltered: an
    impulse comes out as one sample, exactly the latency the host is told.

    A new target glides there over 0.3 s: the read position moves steadily
    from the whole delay it stood at to the new whole delay, reading between
    two samples only while it moves, so a lookahead change never clicks (what
    the glide is heard as is a brief change of pitch, as on tape).

    The buffer is only ever allocated by the owner's preparation (prepare) or
    at construction. A rate change made by another instance arrives on that
    instance's thread while this one may be processing; it then only moves the
    wrap point inside the buffer already there.
*/
class DelayLine final : public SampleRate::Observer
{
public:
    DelayLine (double initialDelaySeconds, double maximumDelaySeconds);
    ~DelayLine() override;

    /** The whole delay in samples for a time: the nearest sample (halves away
        from zero) of the single-precision product, which is also the latency
        the host is told.
    */
    static int wholeSamples (double seconds, double sampleRate) noexcept
    {
        return (int) std::lround ((float) seconds * (float) sampleRate);
    }

    /** Owner's preparation, never while processing: makes room for the
        maximum time at this rate and clears the buffer when its length changes.
    */
    void prepare (double sampleRate);

    /** Writes one sample and returns the sample the current delay reads
        (rounded to single precision). A delay of 0 returns x itself.
    */
    double process (double x) noexcept;

    /** True while process returns its input unchanged: no glide under way and
        a delay of 0 already taken up.
    */
    bool isPassingThrough() const noexcept
    {
        return rampFinished && targetDelaySeconds == takenTargetSeconds && delaySamples == 0.0 && delayRateFor == rate
               && readPositionFor == 0.0;
    }

    /** process while isPassingThrough: the sample is still written, for a
        later delay to read.
    */
    double passThrough (double x) noexcept
    {
        write (x, length.load (std::memory_order_relaxed));
        lastOutput = (float) x;
        return lastOutput;
    }

    /** passThrough of n zeros: the line as n calls would leave it. Once
        the whole line holds zeros, only the write position moves.
    */
    void passThroughZeros (int n) noexcept
    {
        const auto size = length.load (std::memory_order_relaxed);

        if (size != zerosCountedFor)
        {
            zerosCountedFor = size;
            zerosWritten = 0;
        }

        if (zerosWritten < size)
        {
            writeRun (n, [] (double* to, int, int count) { std::fill (to, to + count, 0.0); });
            zerosWritten += std::min (n, size);
        }
        else
        {
            // Only the write position moves: the zeros there stand already.
            writeRun (n, [] (double*, int, int) {});
        }
    }

    /** passThrough of n samples, which the caller takes as they are. */
    void passThroughRun (const float* x, int n) noexcept
    {
        writeRun (n, [x] (double* to, int from, int count) { std::copy (x + from, x + from + count, to); });
        zerosWritten = 0;
    }

    /** The delay to glide to, in seconds. */
    void setTarget (double seconds) noexcept { targetDelaySeconds = seconds; }

    /** Stands at the delay at once, any glide under way dropped: for a line
        that starts rather than changes while it plays.
    */
    void jumpTo (double seconds) noexcept;

    double getTarget() const noexcept { return targetDelaySeconds; }
    /** The delay the read stands at now, in seconds. */
    double getCurrentDelay() const noexcept { return delaySamples / delayRateFor; }
    /** The delay the read stands at now, in samples: whole unless gliding. */
    double getCurrentDelaySamples() const noexcept { return delaySamples; }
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
    void followRate() noexcept;
    void updateReadPosition() noexcept;
    // Stores x at the write position for a line of size samples; returns the
    // next write position.
    int write (double x, int size) noexcept;

    // n writes in slices up to the end of the buffer: fill (to, from, count)
    // stores samples from .. from + count - 1 of the run; the last is the
    // line's last output.
    template <typename Fill>
    void writeRun (int n, Fill&& fill) noexcept
    {
        const auto size = length.load (std::memory_order_relaxed);

        if (size <= 0 || n <= 0)
            return;

        auto index = writeIndex >= size ? writeIndex % size : writeIndex;

        for (int done = 0; done < n;)
        {
            const auto count = std::min (n - done, size - index);
            fill (&buffer[(size_t) index], done, count);
            index += count;
            done += count;
            lastWriteIndex = index - 1;
            index = index < size ? index : 0;
        }

        writeIndex = index;
        lastOutput = (float) buffer[(size_t) lastWriteIndex];
    }

    gam::CommittedArray<double> buffer;
    std::atomic<int> capacity { 0 };
    int writeIndex = 0;
    std::atomic<int> length { 0 };
    int lastWriteIndex = 0;
    double lastOutput = 0.0;
    double maximumTimeSeconds;
    double targetDelaySeconds;
    double takenTargetSeconds;
    int clearedLength = 0;
    // Zeros written one after the other by passThroughZeros (or by a clear),
    // counted for a line of zerosCountedFor samples: as many as that, and the
    // whole line holds zeros.
    int zerosWritten = 0;
    int zerosCountedFor = 0;

    // The glide, in samples, at the rate delayRateFor.
    double delaySamples = 0.0;
    double delayRateFor = 0.0;
    double rampIncrement = 0.0;
    double rampEndSamples = 0.0;
    std::atomic<int> rampLength { 0 };
    int rampCounter = 0;
    bool rampFinished = true;

    // The read position, worked out again only when the delay moves.
    double readPositionFor = -1.0;
    int readSteps = 0;
    double readFraction = 0.0;
};

inline int DelayLine::write (double x, int size) noexcept
{
    auto index = writeIndex;

    if (index >= size)
        index %= size;

    buffer[(size_t) index] = x;
    zerosWritten = 0;
    lastWriteIndex = index;
    index = index + 1 < size ? index + 1 : 0;
    writeIndex = index;
    return index;
}

inline double DelayLine::process (double x) noexcept
{
    if (rate != delayRateFor)
        followRate();

    if (targetDelaySeconds != takenTargetSeconds)
        startRamp();

    if (! rampFinished)
    {
        ++rampCounter;
        delaySamples += rampIncrement;

        if (rampCounter >= rampLength.load (std::memory_order_relaxed))
        {
            // The sum of the steps may miss the whole target by a rounding error.
            delaySamples = rampEndSamples;
            rampFinished = true;
        }
    }

    const auto size = length.load (std::memory_order_relaxed);
    const auto write = this->write (x, size);

    if (delaySamples != readPositionFor)
        updateReadPosition();

    if (readFraction == 0.0)
    {
        // The wrap point may have moved since (another instance's rate change).
        const auto steps = readSteps < size - 1 ? readSteps : size - 1;

        auto i0 = write - steps - 1;
        if (i0 < 0)
            i0 += size;

        lastOutput = (float) buffer[(size_t) i0];
        return lastOutput;
    }

    // Between two samples: only while the delay glides.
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
