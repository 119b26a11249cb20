#pragma once

#include "gam/CommittedArray.h"

#include <complex>
#include <vector>

namespace gam
{

    /**
    The forward transform of a real frame whose size is a power of two (4 or
    more): a radix-2 transform of half the size on the even and odd samples
    packed as complex numbers, then split into the size / 2 + 1 bins of the
    real spectrum. Unscaled. Nothing is allocated after construction.
*/
    class RealFFT
    {
    public:
        explicit RealFFT (int size);

        int getSize() const noexcept { return size; }

        /** input: size samples; bins: size / 2 + 1 values. */
        void forward (const float* input, std::complex<float>* bins) noexcept;

    private:
        const int size, half;
        std::vector<int> bitReversed;
        // Per pass of span 2h, the h twiddles e^(-2 pi i j / 2h), one pass after another.
        std::vector<float> twiddleRe, twiddleIm;
        // e^(-2 pi i k / size), k <= half, for the split into the real spectrum.
        std::vector<float> splitRe, splitIm;
        // Written by every transform.
        CommittedArray<float> re, im;
        // re and im read backwards, for the split.
        CommittedArray<float> reReversed, imReversed;
    };

} // namespace gam
