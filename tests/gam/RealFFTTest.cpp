/*
 * Compares the real FFT with two slower transforms written out here. Each generated signal goes
 * through all three at each size, and the bins are compared with a tolerance that follows the
 * largest exact bin. The float version shares the method of the transform and so allows the
 * tighter limit, while the double-precision sum is independent of it and shows that the result is
 * a Fourier transform at all.
 */
#include "gam/RealFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

// The transform merges its first two passes, runs its butterflies four at a
// time and splits through a reversed copy. Against the textbook radix-2 form
// with the same twiddles it must agree to the last bits, and against the
// DFT to single-precision accuracy, at every size down to the smallest.
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Even samples as real parts, odd ones as imaginary parts; bit reversal;
    // one pass per span with twiddles rounded to float; the split into the
    // real spectrum.
    std::vector<std::complex<float>> plainRadix2 (const std::vector<float>& input)
    {
        const auto size = (int) input.size(), half = size / 2;
        std::vector<std::complex<float>> z ((size_t) half);
        int bits = 0;

        // Finds the number of index bits: a size of 16 gives half = 8 and bits = 3.
        while ((1 << bits) < half)
            ++bits;

        for (int n = 0; n < half; ++n)
        {
            int reversed = 0;

            // Mirrors the bits of n: with three bits, 1 (001) becomes 4 (100) and 6 (110) becomes
            // 3 (011). The passes below need this input order to leave their result in natural
            // order.
            for (int b = 0; b < bits; ++b)
                reversed |= ((n >> b) & 1) << (bits - 1 - b);

            z[(size_t) reversed] = { input[(size_t) (2 * n)], input[(size_t) (2 * n + 1)] };
        }

        // h is the distance between the two inputs of a butterfly. It doubles each pass, joining
        // transforms of h points into ones of 2h.
        for (int h = 1; h < half; h *= 2)
        {
            for (int start = 0; start < half; start += 2 * h)
            {
                for (int j = 0; j < h; ++j)
                {
                    // The angle is evaluated in double and only the result is rounded, so no error
                    // builds up from one twiddle to the next.
                    const auto wr = (float) std::cos (2.0 * pi * j / (2 * h));
                    const auto wi = (float) -std::sin (2.0 * pi * j / (2 * h));
                    auto& a = z[(size_t) (start + j)];
                    auto& b = z[(size_t) (start + j + h)];
                    const auto vr = b.real() * wr - b.imag() * wi;
                    const auto vi = b.real() * wi + b.imag() * wr;
                    // b is written first because both results need the old a. The old b is already
                    // held in vr and vi.
                    b = { a.real() - vr, a.imag() - vi };
                    a = { a.real() + vr, a.imag() + vi };
                }
            }
        }

        std::vector<std::complex<float>> bins ((size_t) half + 1);
        // z[0] holds the sum of the even samples as its real part and that of the odd ones as its
        // imaginary part. Their sum is bin 0, their difference the bin at half the sample rate,
        // and both are purely real.
        bins[0] = { z[0].real() + z[0].imag(), 0.0f };
        bins[(size_t) half] = { z[0].real() - z[0].imag(), 0.0f };

        for (int k = 1; k < half; ++k)
        {
            // Bins k and half - k together separate the spectra of the even and the odd samples,
            // since each of those came from real input. At k = half / 2 both references name the
            // same bin.
            const auto& a = z[(size_t) k];
            const auto& b = z[(size_t) (half - k)];
            const auto evenRe = 0.5f * (a.real() + b.real()), evenIm = 0.5f * (a.imag() - b.imag());
            const auto oddRe = 0.5f * (a.imag() + b.imag()), oddIm = -0.5f * (a.real() - b.real());
            const auto wr = (float) std::cos (2.0 * pi * k / size), wi = (float) -std::sin (2.0 * pi * k / size);
            // The odd samples lie one step later, so their spectrum is turned by the twiddle for k
            // before it is added.
            bins[(size_t) k] = { evenRe + wr * oddRe - wi * oddIm, evenIm + wr * oddIm + wi * oddRe };
        }

        return bins;
    }

    // The defining sum in double precision. The work grows with the square of the size, which is
    // bearable for the sizes used here.
    std::vector<std::complex<double>> dft (const std::vector<float>& input)
    {
        const auto size = (int) input.size();
        std::vector<std::complex<double>> bins ((size_t) size / 2 + 1);

        for (int k = 0; k <= size / 2; ++k)
            for (int n = 0; n < size; ++n)
                bins[(size_t) k] += (double) input[(size_t) n] * std::polar (1.0, -2.0 * pi * k * n / size);

        return bins;
    }

    std::vector<float> makeSignal (int kind, int size)
    {
        std::vector<float> x ((size_t) size, 0.0f);
        // Made anew with a fixed seed on each call, so the noise is the same on every run.
        std::mt19937 random (11);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

        for (int n = 0; n < size; ++n)
        {
            switch (kind)
            {
                case 0:
                    x[(size_t) n] = noise (random);
                    break;
                case 1:
                    // With 3.3 periods in the frame the sine falls between bins and spreads over
                    // the whole spectrum.
                    x[(size_t) n] = (float) std::sin (2.0 * pi * 3.3 * n / size + 0.4);
                    break;
                case 2:
                    // The impulse sits away from index 0, at 1 for size 4 and 341 for size 1024,
                    // so the phase of each bin is tested and not just its magnitude.
                    x[(size_t) n] = n == size / 3 ? 1.0f : 0.0f;
                    break;
                case 3:
                    x[(size_t) n] = 0.25f;
                    break;
                case 4:
                    // The alternating sign puts all the energy in the last bin. At size 1024 that
                    // bin reaches 1.024e7, so errors leaking into the others would show against a
                    // large value.
                    x[(size_t) n] = (n % 2 == 0 ? 1.0f : -1.0f) * 1.0e4f;
                    break;
                default:
                    break; // silence
            }
        }

        return x;
    }
} // namespace

TEST (RealFFTTest, EverySizeMatchesThePlainRadix2FormAndTheDft)
{
    // Indexed by kind, so the order must follow the cases in makeSignal.
    const char* const signalNames[] = { "noise", "sine", "impulse", "constant", "Nyquist at 1e4", "silence" };

    for (const auto size : { 4, 8, 16, 32, 256, 1024 })
    {
        gam::RealFFT fft (size);

        for (int kind = 0; kind < 6; ++kind)
        {
            const auto input = makeSignal (kind, size);
            // The filling of -7 exposes any bin that forward leaves unwritten, most clearly for
            // silence, where zeros are expected.
            std::vector<std::complex<float>> bins ((size_t) size / 2 + 1, { -7.0f, -7.0f });
            fft.forward (input.data(), bins.data());

            const auto plain = plainRadix2 (input);
            const auto exact = dft (input);

            // The tiny floor keeps the tolerance above zero for silence, where each exact bin is
            // 0.
            double scale = 1.0e-30;

            for (const auto& bin : exact)
                scale = std::max (scale, std::abs (bin));

            for (size_t k = 0; k < bins.size(); ++k)
            {
                const auto context =
                    std::string (signalNames[kind]) + ", size " + std::to_string (size) + ", bin " + std::to_string (k);
                // The same arithmetic in another order of loops: equal up to
                // the rounding of a contracted multiply-add on some targets.
                EXPECT_NEAR (bins[k].real(), plain[k].real(), 1.0e-6 * scale) << context;
                EXPECT_NEAR (bins[k].imag(), plain[k].imag(), 1.0e-6 * scale) << context;
                EXPECT_NEAR (bins[k].real(), exact[k].real(), 1.0e-5 * scale) << context;
                EXPECT_NEAR (bins[k].imag(), exact[k].imag(), 1.0e-5 * scale) << context;
            }

            // The first and last bins of a real signal have no imaginary part, and here it must be
            // exactly 0 with no tolerance.
            EXPECT_EQ (bins.front().imag(), 0.0f);
            EXPECT_EQ (bins.back().imag(), 0.0f);
        }
    }
}
