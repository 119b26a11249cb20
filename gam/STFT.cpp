#include "gam/STFT.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace gam
{

namespace
{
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
      window ((size_t) windowSize),
      ring ((size_t) windowSize, 0.0f),
      workspace ((size_t) windowSize, 0.0f),
      bins ((size_t) (windowSize / 2 + 1))
{
    jassert (size == windowSize);

    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;

    for (int n = 0; n < windowSize; ++n)
        window[(size_t) n] = (float) (0.53836 - 0.46164 * std::cos (twoPi * n / windowSize));
}

bool STFT::push (float sample) noexcept
{
    ring[(size_t) writeIndex] = sample;
    writeIndex = (writeIndex + 1) % windowSize;

    if (++hopCounter < hopSize)
        return false;

    hopCounter = 0;

    // Oldest first: from the write position to the end, then the start.
    const auto tail = (size_t) (windowSize - writeIndex);
    std::copy (ring.begin() + writeIndex, ring.end(), workspace.begin());
    std::copy (ring.begin(), ring.begin() + writeIndex, workspace.begin() + (ptrdiff_t) tail);

    transformWorkspace();
    return true;
}

void STFT::analyse (const float* frame) noexcept
{
    std::copy (frame, frame + windowSize, workspace.begin());
    transformWorkspace();
}

void STFT::transformWorkspace() noexcept
{
    for (int n = 0; n < windowSize; ++n)
        workspace[(size_t) n] *= window[(size_t) n];

    fft.forward (workspace.data(), bins.data());

    const auto scale = 1.0f / (float) windowSize;

    for (auto& bin : bins)
        bin *= scale;

    bins.front().imag (0.0f);
    bins.back().imag (0.0f);
}

void STFT::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    writeIndex = hopCounter = 0;
}

} // namespace gam
