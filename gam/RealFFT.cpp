#include "gam/RealFFT.h"

#include <cmath>

namespace gam
{

    namespace
    {
        // Butterflies computed side by side; every pass from the third on has
        // runs of a multiple of this many.
        constexpr int butterflyLanes = 4;
    }

    RealFFT::RealFFT (int fftSize)
        : size (fftSize),
          half (fftSize / 2),
          bitReversed ((size_t) half),
          splitRe ((size_t) half + 1),
          splitIm ((size_t) half + 1),
          re ((size_t) half),
          im ((size_t) half),
          reReversed ((size_t) half),
          imReversed ((size_t) half)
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
        // bit-reversed order for the in-place passes. The first two passes have
        // the twiddles 1 and -i only, so they run on each group of four while it
        // is read in.
        const int* const source = bitReversed.data();
        int h = 1;

        if (half >= 4)
        {
            for (int a = 0; a < half; a += 4)
            {
                const auto s0 = 2 * source[a], s1 = 2 * source[a + 1], s2 = 2 * source[a + 2], s3 = 2 * source[a + 3];
                const auto r0 = input[s0] + input[s1], i0 = input[s0 + 1] + input[s1 + 1];
                const auto r1 = input[s0] - input[s1], i1 = input[s0 + 1] - input[s1 + 1];
                const auto r2 = input[s2] + input[s3], i2 = input[s2 + 1] + input[s3 + 1];
                const auto r3 = input[s2] - input[s3], i3 = input[s2 + 1] - input[s3 + 1];

                r[a] = r0 + r2;
                i[a] = i0 + i2;
                r[a + 2] = r0 - r2;
                i[a + 2] = i0 - i2;
                // (r3, i3) times -i is (i3, -r3).
                r[a + 1] = r1 + i3;
                i[a + 1] = i1 - r3;
                r[a + 3] = r1 - i3;
                i[a + 3] = i1 + r3;
            }

            h = 4;
        }
        else
        {
            // Two or fewer complex points: the passes are done by hand.
            for (int n = 0; n < half; ++n)
            {
                r[n] = input[2 * source[n]];
                i[n] = input[2 * source[n] + 1];
            }

            if (half == 2)
            {
                const auto br = r[1], bi = i[1];
                r[1] = r[0] - br;
                i[1] = i[0] - bi;
                r[0] += br;
                i[0] += bi;
            }

            h = half;
        }

        // Pass by pass from the span 2h on; the twiddles of the passes done
        // above are skipped. Each run of butterflies goes four at a time, all
        // four read before any is written, which lets the compiler use vector
        // instructions without knowing that the runs never overlap.
        const float* wRe = twiddleRe.data() + (h - 1);
        const float* wIm = twiddleIm.data() + (h - 1);

        for (; h < half; h *= 2)
        {
            for (int start = 0; start < half; start += 2 * h)
            {
                float* const ar = r + start;
                float* const ai = i + start;
                float* const br = ar + h;
                float* const bi = ai + h;

                for (int j = 0; j < h; j += butterflyLanes)
                {
                    float aRe[butterflyLanes], aIm[butterflyLanes], bRe[butterflyLanes], bIm[butterflyLanes];
                    float cosine[butterflyLanes], sine[butterflyLanes];

                    for (int k = 0; k < butterflyLanes; ++k)
                    {
                        aRe[k] = ar[j + k];
                        aIm[k] = ai[j + k];
                        bRe[k] = br[j + k];
                        bIm[k] = bi[j + k];
                        cosine[k] = wRe[j + k];
                        sine[k] = wIm[j + k];
                    }

                    for (int k = 0; k < butterflyLanes; ++k)
                    {
                        const auto vr = bRe[k] * cosine[k] - bIm[k] * sine[k];
                        const auto vi = bRe[k] * sine[k] + bIm[k] * cosine[k];
                        br[j + k] = aRe[k] - vr;
                        bi[j + k] = aIm[k] - vi;
                        ar[j + k] = aRe[k] + vr;
                        ai[j + k] = aIm[k] + vi;
                    }
                }
            }

            wRe += h;
            wIm += h;
        }

        // X[k] = E[k] + e^(-2 pi i k / size) O[k], with E and O the transforms of
        // the even and odd samples recovered from Z[k] and conj (Z[half - k]).
        // Z[half - k] is copied in reverse first, so that the bins come out of a
        // loop that reads and writes forwards only, which vectorises.
        bins[0] = { r[0] + i[0], 0.0f };
        bins[half] = { r[0] - i[0], 0.0f };

        float* const rReversed = reReversed.data();
        float* const iReversed = imReversed.data();

        for (int k = 1; k < half; ++k)
        {
            rReversed[k] = r[half - k];
            iReversed[k] = i[half - k];
        }

        // Complex numbers are laid out as pairs of floats, real part first.
        float* const out = reinterpret_cast<float*> (bins);
        const float* const splitR = splitRe.data();
        const float* const splitI = splitIm.data();

        for (int k = 1; k < half; ++k)
        {
            const auto evenRe = 0.5f * (r[k] + rReversed[k]);
            const auto evenIm = 0.5f * (i[k] - iReversed[k]);
            const auto oddRe = 0.5f * (i[k] + iReversed[k]);
            const auto oddIm = -0.5f * (r[k] - rReversed[k]);
            out[2 * k] = evenRe + splitR[k] * oddRe - splitI[k] * oddIm;
            out[2 * k + 1] = evenIm + splitR[k] * oddIm + splitI[k] * oddRe;
        }
    }

} // namespace gam
