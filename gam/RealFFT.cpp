#include "gam/RealFFT.h"

#include <cmath>

namespace gam
{

RealFFT::RealFFT (int fftSize)
    : size (fftSize),
      half (fftSize / 2),
      bitReversed ((size_t) half),
      splitRe ((size_t) half + 1),
      splitIm ((size_t) half + 1),
      re ((size_t) half),
      im ((size_t) half)
{
    const double twoPi = 6.283185307179586476925;
    int bits = 0;

    while ((1 << bits) < half)
        ++bits;

    for (int n = 0; n < half; ++n)
    {
        int reversed = 0;

        for (int b = 0; b < bits; ++b)
            reversed |= ((n >> b) & 1) << (bits - 1 - b);

        bitReversed[(size_t) n] = reversed;
    }

    for (int h = 1; h < half; h *= 2)
    {
        for (int j = 0; j < h; ++j)
        {
            twiddleRe.push_back ((float) std::cos (twoPi * j / (2 * h)));
            twiddleIm.push_back ((float) -std::sin (twoPi * j / (2 * h)));
        }
    }

    for (int k = 0; k <= half; ++k)
    {
        splitRe[(size_t) k] = (float) std::cos (twoPi * k / size);
        splitIm[(size_t) k] = (float) -std::sin (twoPi * k / size);
    }
}

void RealFFT::forward (const float* input, std::complex<float>* bins) noexcept
{
    float* const r = re.data();
    float* const i = im.data();

    // Even samples as real parts, odd samples as imaginary parts, in
    // bit-reversed order for the in-place passes.
    for (int n = 0; n < half; ++n)
    {
        const auto target = bitReversed[(size_t) n];
        r[target] = input[2 * n];
        i[target] = input[2 * n + 1];
    }

    // The first pass needs no twiddles.
    for (int a = 0; a < half; a += 2)
    {
        const auto br = r[a + 1], bi = i[a + 1];
        r[a + 1] = r[a] - br;
        i[a + 1] = i[a] - bi;
        r[a] += br;
        i[a] += bi;
    }

    const float* wRe = twiddleRe.data() + 1;
    const float* wIm = twiddleIm.data() + 1;

    for (int h = 2; h < half + 1 && h <= half / 2; h *= 2)
    {
        for (int start = 0; start < half; start += 2 * h)
        {
            // The four runs never overlap.
            float* __restrict const ar = r + start;
            float* __restrict const ai = i + start;
            float* __restrict const br = ar + h;
            float* __restrict const bi = ai + h;

            for (int j = 0; j < h; ++j)
            {
                const auto vr = br[j] * wRe[j] - bi[j] * wIm[j];
                const auto vi = br[j] * wIm[j] + bi[j] * wRe[j];
                br[j] = ar[j] - vr;
                bi[j] = ai[j] - vi;
                ar[j] += vr;
                ai[j] += vi;
            }
        }

        wRe += h;
        wIm += h;
    }

    // X[k] = E[k] + e^(-2 pi i k / size) O[k], with E and O the transforms of
    // the even and odd samples recovered from Z[k] and conj (Z[half - k]).
    bins[0] = { r[0] + i[0], 0.0f };
    bins[half] = { r[0] - i[0], 0.0f };

    for (int k = 1; k < half; ++k)
    {
        const auto k2 = half - k;
        const auto evenRe = 0.5f * (r[k] + r[k2]);
        const auto evenIm = 0.5f * (i[k] - i[k2]);
        const auto oddRe = 0.5f * (i[k] + i[k2]);
        const auto oddIm = -0.5f * (r[k] - r[k2]);
        const auto wr = splitRe[(size_t) k], wi = splitIm[(size_t) k];
        bins[k] = { evenRe + wr * oddRe - wi * oddIm, evenIm + wr * oddIm + wi * oddRe };
    }
}

} // namespace gam
