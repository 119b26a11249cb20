#pragma once

#include <cstdint>
#include <vector>

namespace gam
{

/**
    A delay line on a power-of-two buffer of 2^k samples with a 32-bit write
    phase: one sample is 2^(32 - k) phase units, so the phase wraps exactly
    once around the buffer. Reads take an absolute phase and either truncate
    it to a sample or interpolate linearly between that sample and the next.

    The buffer is sized only by prepare(), which the owner calls from its own
    preparation; a change of the shared sample rate never touches it, since
    the owner may be processing on another thread at that moment.
*/
class Delay
{
public:
    enum class Interpolation
    {
        none,
        linear
    };

    /** Prepares for maxDelaySeconds at the shared rate in force. */
    explicit Delay (double maxDelaySeconds = 0.0, Interpolation interpolation = Interpolation::linear);

    /** Sizes the buffer to the smallest power of two of at least
        maxDelaySeconds * sampleRate samples (2 at least), zero-fills it and
        restarts the write phase. Allocates when the size changes: call it
        from the owner's preparation, never while it processes.
    */
    void prepare (double maxDelaySeconds, double sampleRate);

    /** The same for the shared rate in force. */
    void prepare (double maxDelaySeconds);

    /** Zero-fills the buffer (no allocation). */
    void clear() noexcept;

    void setInterpolation (Interpolation newInterpolation) noexcept { interpolation = newInterpolation; }
    Interpolation getInterpolation() const noexcept { return interpolation; }

    /** Writes at the write phase, then advances it by one sample. */
    void write (float sample) noexcept
    {
        buffer[writePhase >> fractionBits] = sample;
        writePhase += oneSample;
    }

    /** The line at an absolute phase. */
    float readPhase (uint32_t phase) const noexcept
    {
        const auto index = phase >> fractionBits;

        if (interpolation == Interpolation::none)
            return buffer[index];

        const auto next = (index + 1) & indexMask;
        const auto fraction = (float) (phase & fractionMask) * fractionScale;
        const auto a = buffer[index];
        return a + (buffer[next] - a) * fraction;
    }

    /** The line delayed by delayPhase units from the write phase. */
    float readDelay (uint32_t delayPhase) const noexcept { return readPhase (writePhase - delayPhase); }

    /** The delay in phase units for a time in seconds at the rate the line
        was prepared for: round (seconds * (rate / 2^k) * 2^32) modulo 2^32,
        the first product in single precision.
    */
    uint32_t getPhaseForSeconds (float seconds) const noexcept;

    uint32_t getWritePhase() const noexcept { return writePhase; }
    void setWritePhase (uint32_t phase) noexcept { writePhase = phase; }

    /** Phase units per sample, 2^(32 - k). */
    uint32_t getPhaseUnitsPerSample() const noexcept { return oneSample; }

    int getSize() const noexcept { return (int) buffer.size(); }
    int getSizeBits() const noexcept { return sizeBits; }
    double getPreparedSampleRate() const noexcept { return preparedSampleRate; }
    const float* getBuffer() const noexcept { return buffer.data(); }

private:
    std::vector<float> buffer;
    Interpolation interpolation;
    int sizeBits = 1, fractionBits = 31;
    uint32_t indexMask = 1, fractionMask = 0x7fffffffu, oneSample = 0x80000000u;
    float fractionScale = 0.0f;
    uint32_t writePhase = 0;
    double preparedSampleRate = 0.0;
};

} // namespace gam
