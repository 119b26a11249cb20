/*
 * Turns a stream of samples, or one complete frame, into a windowed spectrum. push fills the ring
 * and once per hop hands transform its latest window; analyse goes straight to transform and
 * leaves the ring alone. Both write the same bins, so each frame replaces the one before.
 */
#include "gam/STFT.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace gam
{

    namespace
    {
        // Smallest order with 2^order >= size: 1000 gives 10, hence a window of 1024.
        int orderOf (int size)
        {
            int order = 0;

            while ((1 << order) < size)
                ++order;

            return order;
        }
    }

    STFT::STFT (int size, int hop)
        : windowSize (1 << orderOf (juce::jmax (2, size))),
          hopSize (juce::jlimit (1, windowSize, hop)),
          fft (windowSize),
          scaledWindow ((size_t) windowSize),
          ring ((size_t) (2 * windowSize), 0.0f),
          workspace ((size_t) windowSize, 0.0f),
          bins ((size_t) (windowSize / 2 + 1))
    {
        jassert (size == windowSize);

        const auto twoPi = 2.0 * juce::MathConstants<double>::pi;

        for (int n = 0; n < windowSize; ++n)
            scaledWindow[(size_t) n] =
                (float) (0.53836 - 0.46164 * std::cos (twoPi * n / windowSize)) / (float) windowSize;
    }

    bool STFT::push (float sample) noexcept
    {
        ring[(size_t) writeIndex] = sample;
        ring[(size_t) (writeIndex + windowSize)] = sample;
        // The mask wraps only because windowSize is a power of two. With 4, a write at index 3
        // fills slots 3 and 7, then the frame starts at 0.
        writeIndex = (writeIndex + 1) & (windowSize - 1);

        // Counts hops, not a full window: at 1024 and 256, the first three frames after a reset
        // still contain zeros.
        if (++hopCounter < hopSize)
            return false;

        hopCounter = 0;
        transform (ring.data() + writeIndex);
        return true;
    }

    void STFT::analyse (const float* frame) noexcept
    {
        transform (frame);
    }

    void STFT::transform (const float* frame) noexcept
    {
        const float* const w = scaledWindow.data();
        float* const x = workspace.data();

        for (int n = 0; n < windowSize; ++n)
            x[n] = frame[n] * w[n];

        fft.forward (x, bins.data());

        bins[0].imag (0.0f);
        bins[bins.size() - 1].imag (0.0f);
    }

    void STFT::reset() noexcept
    {
        ring.fill (0.0f);
        writeIndex = hopCounter = 0;
    }

} // namespace gam
