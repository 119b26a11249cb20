#pragma once

#include "gam/CommittedArray.h"

#include <algorithm>
#include <cstdint>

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
            if (interpolation == Interpolation::none)
                return buffer[phase >> fractionBits];

            return readLinear (buffer.data(), phase, fractionBits, indexMask, fractionMask, fractionScale);
        }

        /** The line delayed by delayPhase units from the write phase. */
        float readDelay (uint32_t delayPhase) const noexcept { return readPhase (writePhase - delayPhase); }

        /** Linear interpolation between the sample at the phase and the one after
        it, weighed by the phase bits below the sample index.
    */
        static float readLinear (const float* samples, uint32_t phase, int fractionBits, uint32_t indexMask,
                                 uint32_t fractionMask, float fractionScale) noexcept
        {
            const auto index = phase >> fractionBits;
            const auto next = (index + 1) & indexMask;
            const auto fraction = (float) (phase & fractionMask) * fractionScale;
            const auto a = samples[index];
            return a + (samples[next] - a) * fraction;
        }

        /** count linear reads one sample apart, the first at firstPhase: the
        values readPhase would give for firstPhase, firstPhase + one sample,
        and so on. The fraction is the same for all, so away from the end of
        the buffer this is one straight pass over neighbouring samples.
    */
        void readLinearRun (uint32_t firstPhase, int count, float* out) const noexcept
        {
            const auto* samples = buffer.data();
            const auto first = firstPhase >> fractionBits;
            const auto fraction = (float) (firstPhase & fractionMask) * fractionScale;

            // Reads whose next sample does not wrap round the end of the buffer.
            const auto straight = (int) std::min ((uint32_t) count, indexMask - first);
            const auto* a = samples + first;

            for (int k = 0; k < straight; ++k)
                out[k] = a[k] + (a[k + 1] - a[k]) * fraction;

            for (int k = straight; k < count; ++k)
            {
                const auto index = (first + (uint32_t) k) & indexMask;
                const auto x = samples[index];
                out[k] = x + (samples[(index + 1) & indexMask] - x) * fraction;
            }
        }

        /** The same as count calls of write (count at most the buffer size). */
        void writeRun (const float* samples, int count) noexcept
        {
            const auto first = writePhase >> fractionBits;
            const auto straight = (int) std::min ((uint32_t) count, indexMask + 1 - first);

            std::copy (samples, samples + straight, buffer.data() + first);
            std::copy (samples + straight, samples + count, buffer.data());

            writePhase += (uint32_t) count * oneSample;
        }

        /**
        The buffer, its geometry and the write phase as one value, for loops
        that write and read many samples: held in locals, nothing has to be
        reloaded after each write into the buffer. Reads always interpolate
        linearly. A loop hands the advanced phase back with setWritePhase.
    */
        struct Cursor
        {
            float* buffer;
            uint32_t writePhase, oneSample, indexMask, fractionMask;
            int fractionBits;
            float fractionScale;

            void write (float sample) noexcept
            {
                buffer[writePhase >> fractionBits] = sample;
                writePhase += oneSample;
            }

            /** Behind the (advanced) write phase, as readDelay with linear interpolation. */
            float readLinearDelay (uint32_t delayPhase) const noexcept
            {
                return readLinear (buffer, writePhase - delayPhase, fractionBits, indexMask, fractionMask,
                                   fractionScale);
            }
        };

        Cursor getCursor() noexcept
        {
            return { buffer.data(), writePhase, oneSample, indexMask, fractionMask, fractionBits, fractionScale };
        }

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
        CommittedArray<float> buffer;
        Interpolation interpolation;
        int sizeBits = 1, fractionBits = 31;
        uint32_t indexMask = 1, fractionMask = 0x7fffffffu, oneSample = 0x80000000u;
        float fractionScale = 0.0f;
        uint32_t writePhase = 0;
        double preparedSampleRate = 0.0;
    };

} // namespace gam
