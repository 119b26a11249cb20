/*
 * Checks the short-time transform in both its uses: a whole frame handed to analyse, and samples
 * fed one by one through push. Single frames are compared with a windowed sum written out here and
 * with the known height of a sine's peak. The pushed stream is then compared with analyse itself,
 * run on frames cut from a recorded history.
 */
#include "gam/STFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Hamming-windowed DFT scaled by 1/N, bins 0..N/2, written from the formula.
    std::vector<std::complex<double>> referenceSpectrum (const std::vector<float>& frame)
    {
        const auto size = (int) frame.size();
        std::vector<std::complex<double>> bins ((size_t) size / 2 + 1);

        for (int k = 0; k <= size / 2; ++k)
            for (int n = 0; n < size; ++n)
            {
                // The cosine is divided by size, not size - 1, so the window is periodic: 0.07672
                // at n = 0, 1 at the middle, and no repeat of the first value at the end.
                const auto w = 0.53836 - 0.46164 * std::cos (2.0 * pi * n / size);
                bins[(size_t) k] += w * frame[(size_t) n] * std::polar (1.0, -2.0 * pi * k * n / size) / (double) size;
            }

        return bins;
    }
}

TEST (STFTTest, SpectrumIsTheWindowedScaledTransform)
{
    gam::STFT stft;
    ASSERT_EQ (stft.getNumBins(), 513);

    std::vector<float> frame (1024);

    // A sine between bins, a constant offset and a small repeating step pattern together give many
    // bins something to compare, including bin 0.
    for (size_t n = 0; n < frame.size(); ++n)
        frame[n] = (float) (0.7 * std::sin (2.0 * pi * 37.3 * (double) n / 1024.0) + 0.2 + ((n * 7919) % 13) / 50.0);

    stft.analyse (frame.data());
    const auto expected = referenceSpectrum (frame);

    for (int k = 0; k < 513; ++k)
    {
        EXPECT_NEAR (stft.getBins()[k].real(), expected[(size_t) k].real(), 1e-5) << "bin " << k;
        EXPECT_NEAR (stft.getBins()[k].imag(), expected[(size_t) k].imag(), 1e-5) << "bin " << k;
    }

    EXPECT_EQ (stft.getBins()[0].imag(), 0.0f);
    EXPECT_EQ (stft.getBins()[512].imag(), 0.0f);
}

TEST (STFTTest, ASineAtABinPeaksThereWithHalfItsAmplitudeTimesTheWindowMean)
{
    gam::STFT stft;
    std::vector<float> frame (1024);

    for (size_t n = 0; n < frame.size(); ++n)
        frame[n] = (float) std::cos (2.0 * pi * 100.0 * (double) n / 1024.0);

    stft.analyse (frame.data());
    // A cosine splits its amplitude between positive and negative frequency, and the window scales
    // it by its mean: 0.5 * 0.53836 = 0.26918. The window spreads it only to the two neighbouring
    // bins, so bin 300 stays near 0.
    EXPECT_NEAR (std::abs (stft.getBins()[100]), 0.5 * 0.53836, 1e-5);
    EXPECT_NEAR (std::abs (stft.getBins()[300]), 0.0, 1e-5);
}

TEST (STFTTest, PushCompletesAFrameEveryHopOfTheLatestSamplesOldestFirst)
{
    gam::STFT pushed, direct;
    std::vector<float> history;
    int frames = 0;

    for (int n = 0; n < 1600; ++n)
    {
        const auto sample = (float) std::sin (0.05 * n) * (float) (n % 17) / 17.0f;
        history.push_back (sample);

        if (! pushed.push (sample))
            continue;

        ++frames;
        // The first frame comes after 256 samples, without waiting for 1024 to arrive.
        EXPECT_EQ ((n + 1) % 256, 0) << "frame after sample " << n;

        // The frame is the last 1024 samples, zeros before the first one.
        std::vector<float> frame (1024, 0.0f);

        for (int i = 0; i < 1024; ++i)
        {
            // Negative while the history is short: after 256 samples the first 768 places are
            // zeros and the samples fill the rest.
            const auto source = (int) history.size() - 1024 + i;
            frame[(size_t) i] = source >= 0 ? history[(size_t) source] : 0.0f;
        }

        direct.analyse (frame.data());

        for (int k = 0; k < 513; k += 8)
            ASSERT_EQ (pushed.getBins()[k], direct.getBins()[k]) << "frame " << frames << " bin " << k;
    }

    // 1600 / 256 is 6.25, so six hops are complete and the last 64 samples give no frame.
    EXPECT_EQ (frames, 6);
}
