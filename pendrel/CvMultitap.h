#pragma once

#include "gam/Delay.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

/**
    A delay line on a power-of-two buffer with a fixed number of taps, each a
    delay in the line's 32-bit phase units. Writing advances the write phase
    by one sample; a tap reads behind the advanced phase, interpolating
    between two neighbouring samples.

    The buffer is sized only by prepare(), from the owner's preparation: a
    rate change made by another instance never touches it while this one's
    audio thread reads it.
*/
class CvMultitap
{
public:
    CvMultitap (double maxDelaySeconds, int numTaps,
                gam::Delay::Interpolation interpolation = gam::Delay::Interpolation::linear);

    /** Sizes the line for the shared rate in force. When that rate differs
        from the one the line was sized for, the buffer is replaced by a
        zero-filled one of the new size (allocates; not for the audio thread);
        otherwise nothing changes. Tap offsets are kept.
    */
    void prepare();

    /** Zero-fills the line. Only what was written since the last clear can
        be non-zero, so only that much is touched: a request served on the
        audio thread costs little even for a 10 s line at a high rate.
    */
    void clear() noexcept;

    void write (float sample) noexcept
    {
        line.write (sample);
        samplesSinceClear += samplesSinceClear < bufferSize ? 1u : 0u;
        zeroWrites = isPositiveZero (sample) ? (zeroWrites < bufferSize ? zeroWrites + 1u : bufferSize) : 0u;
    }

    /** count writes of +0 at once. */
    void writeZeros (int count) noexcept;

    /** Whether every read with offsets up to this one, during writes of +0
        from now on, reads +0: the most recent writes (or a clear) left
        zeros that far back.
    */
    bool readsOnlyZeros (uint32_t longestDelayPhase) const noexcept
    {
        return longestDelayPhase / line.getPhaseUnitsPerSample() + 3u <= zeroWrites;
    }

    uint32_t getPhaseForSeconds (float seconds) const noexcept { return line.getPhaseForSeconds (seconds); }

    /** The tap's sample, read behind the (already advanced) write phase. */
    float readTap (int tap) const noexcept { return line.readDelay (tapOffsets[(std::size_t) tap]); }

    /** The tap's delay: round (seconds x (rate / 2^k) x 2^32) phase units,
        the first product in single precision.
    */
    void setTapSeconds (int tap, float seconds) noexcept
    {
        tapOffsets[(std::size_t) tap] = line.getPhaseForSeconds (seconds);
    }

    uint32_t getTapOffset (int tap) const noexcept { return tapOffsets[(std::size_t) tap]; }

    /** What readTap would give with the given offset once further samples
        have been written: out[j] is the read after write firstWrite + j + 1
        from now. Only right when none of the reads reaches a sample that
        those writes change (see reachesWrites).
    */
    void readAhead (uint32_t delayPhase, int firstWrite, int count, float* out) const noexcept
    {
        const auto oneSample = line.getPhaseUnitsPerSample();
        line.readLinearRun (line.getWritePhase() + (uint32_t) (firstWrite + 1) * oneSample - delayPhase, count, out);
    }

    /** Whether a read with this offset during the next numWrites writes
        (each read after its write) touches a sample one of them writes.
        Offset 0 reads the sample the next write overwrites, before it does.
    */
    bool reachesWrites (uint32_t delayPhase, int numWrites) const noexcept
    {
        return delayPhase != 0 && delayPhase / line.getPhaseUnitsPerSample() < (uint32_t) numWrites + 2u;
    }

    /** The same as count calls of write. */
    void writeRun (const float* samples, int count) noexcept
    {
        line.writeRun (samples, count);
        samplesSinceClear = addUpTo (samplesSinceClear, (uint32_t) count);
        int trailingZeros = 0;

        while (trailingZeros < count && isPositiveZero (samples[count - 1 - trailingZeros]))
            ++trailingZeros;

        zeroWrites = trailingZeros == count ? addUpTo (zeroWrites, (uint32_t) count) : (uint32_t) trailingZeros;
    }

    /** The line as a cursor, for a loop of writes and reads; endRun takes
        the cursor back after numWritten writes.
    */
    gam::Delay::Cursor beginRun() noexcept { return line.getCursor(); }

    void endRun (const gam::Delay::Cursor& cursor, uint32_t numWritten) noexcept
    {
        line.setWritePhase (cursor.writePhase);
        samplesSinceClear = addUpTo (samplesSinceClear, numWritten);
        // What the cursor wrote is not known here.
        zeroWrites = 0;
    }

    const gam::Delay& getLine() const noexcept { return line; }

private:
    double maxDelaySeconds;
    gam::Delay line;
    // Written whenever a tap takes a new time, which may first happen long
    // after the last preparation: committed like the line.
    gam::CommittedArray<uint32_t> tapOffsets;
    uint32_t bufferSize;
    uint32_t samplesSinceClear = 0;
    // How many of the most recent writes were +0, up to the whole buffer
    // (which a clear or a new line also counts as).
    uint32_t zeroWrites;

    static bool isPositiveZero (float sample) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &sample, sizeof (bits));
        return bits == 0;
    }

    uint32_t addUpTo (uint32_t count, uint32_t more) const noexcept
    {
        return bufferSize - count > more ? count + more : bufferSize;
    }
};
