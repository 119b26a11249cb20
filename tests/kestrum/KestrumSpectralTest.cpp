/*
 * Checks the spectral features that can drive the detector, brightness and noisiness and the
 * mirrored darkness and tonalness, against slower calculations written out here. A
 * double-precision reference works from magnitudes, which come either from made-up spectra or from
 * a direct DFT of the samples fed to the DSP. A second, single-precision version sums bin by bin
 * and is compared with the fast code on noise, tones and edge cases. The fixture sets both
 * process-wide rates to 48 kHz, which the bin width of 48000 / 1024 = 46.875 Hz relies on.
 */
#include "KestrumRateFixture.h"

#include "framework/dsp/CvDecibels.h"
#include "gam/STFT.h"
#include "kestrum/VantorDSP.h"

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace
{
    using KestrumSpectralTest = KestrumRateFixture;
    constexpr double pi = 3.14159265358979323846;
    // A real transform of 1024 samples has 1024 / 2 + 1 = 513 distinct bins, from DC up to and
    // including half the rate.
    constexpr int windowSize = 1024, numBins = 513;

    // dB (inv (v)) = -80 - dB (v) within 0..-80 dB.
    double inverted (double v)
    {
        // The factor makes a doubling 6 dB. The tiny floor keeps log10 away from zero, and the
        // clamp then turns silence into -80 dB.
        const auto db = std::clamp (19.9315685693 * std::log10 (std::max (v, 1e-300)), -80.0, 0.0);
        // Mirrors the level and goes back to a gain: 0.5 is -6 dB, becomes -74 dB and returns
        // about 0.00019. An input of 0 returns exactly 1, since the exponent is then zero.
        return std::pow (10.0, (-db - 80.0) / 19.9315685693);
    }

    // The four features from their definitions, on magnitudes in double.
    double referenceFeature (int mode, const std::vector<double>& magnitudes, double binWidth)
    {
        double sum = 0.0, weighted = 0.0, logSum = 0.0;

        for (size_t k = 0; k < magnitudes.size(); ++k)
        {
            sum += magnitudes[k];
            weighted += (double) k * binWidth * magnitudes[k];
            // Bins below 1e-6 count a flat -10, not their own logarithm, so a zero bin cannot pull
            // the sum to minus infinity. The step is abrupt: ln (1e-6) is about -13.8, so a bin
            // just under the limit weighs more than one on it.
            logSum += magnitudes[k] < 1e-6 ? -10.0 : std::log (magnitudes[k]);
        }

        const auto b = (double) magnitudes.size();
        const auto centroid = sum < 1e-6 ? 0.0 : weighted / sum;
        // The bin width cancels out, leaving the squared mean bin index over the bin count. All
        // energy in bin 100 gives (100 / 513)^2, about 0.038, whatever the rate.
        const auto brightness = std::pow (centroid / (binWidth * b), 2.0);
        const auto mean = sum / b;
        // Geometric mean over arithmetic mean: 1 when the bins are equal, close to 0 when a few
        // stand out. The guard gives 0 for near silence and avoids dividing by zero.
        const auto flatness = mean < 1e-6 ? 0.0 : std::exp (logSum / b) / mean;
        // The clamp is needed because the flat -10 can lift the geometric mean above the
        // arithmetic one when many bins lie just under 1e-6.
        const auto noisiness = std::clamp (flatness * flatness, 0.0, 1.0);

        switch (mode)
        {
            case VantorDSP::brightnessMode:
                return brightness;
            case VantorDSP::darknessMode:
                return inverted (brightness);
            case VantorDSP::noisinessMode:
                return noisiness;
            default:
                return inverted (noisiness);
        }
    }

    // Hamming-windowed DFT of a frame, scaled by 1 / N, as magnitudes.
    std::vector<double> referenceSpectrum (const std::vector<double>& frame)
    {
        std::vector<double> magnitudes (numBins);

        // Summed directly from the definition, so it shares no code with the fast transform that
        // it judges.
        for (int k = 0; k < numBins; ++k)
        {
            std::complex<double> sum;

            for (int n = 0; n < windowSize; ++n)
            {
                // The cosine is divided by N, not N - 1, so the window is periodic: 0.07672 at n =
                // 0 and 1 at n = 512. A symmetric window would give slightly different bins.
                const auto w = 0.53836 - 0.46164 * std::cos (2.0 * pi * n / windowSize);
                sum += w * frame[(size_t) n] * std::polar (1.0, -2.0 * pi * k * n / windowSize);
            }

            // With this scale a sine of amplitude 0.5 centred on a bin reads 0.5 / 2 x 0.53836,
            // about 0.135. The scale matters because the 1e-6 limits are absolute.
            magnitudes[(size_t) k] = std::abs (sum) / windowSize;
        }

        return magnitudes;
    }

    std::vector<std::complex<float>> binsFrom (const std::vector<double>& magnitudes)
    {
        // Each magnitude goes on the real axis with no imaginary part, so its absolute value gives
        // the magnitude back.
        std::vector<std::complex<float>> bins;
        for (auto m : magnitudes)
            bins.emplace_back ((float) m, 0.0f);
        return bins;
    }

    // Comparing in dB makes the tolerance relative. Mirrored features can be as small as 0.0001,
    // where an absolute tolerance of 1e-3 would let any error through.
    double featureDb (double v)
    {
        return CvDecibels::gainToDb (v);
    }
} // namespace

TEST_F (KestrumSpectralTest, FeaturesOfSyntheticSpectra)
{
    const auto binWidth = 48000.0 / windowSize;

    struct Case
    {
        const char* name;
        std::vector<double> magnitudes;
        double expectedBrightness, expectedNoisiness; // NAN: reference only
    };

    // One lone bin, equal bins, a straight rise and 65 peaks over a low floor. The lone bin leaves
    // 512 empty ones, which exercises the -10 rule.
    std::vector<double> single (numBins, 0.0), flat (numBins, 0.01), ramp (numBins), twoLevels (numBins, 1e-4);
    single[100] = 0.5;
    for (int k = 0; k < numBins; ++k)
        ramp[(size_t) k] = 0.001 * k;
    for (int k = 0; k < numBins; k += 8)
        twoLevels[(size_t) k] = 0.05;

    // Where the result is simple, it is given by hand: equal bins have a mean index of (0 + ... +
    // 512) / 513 = 256 and a flatness of 1.
    const Case cases[] = {
        { "silence", std::vector<double> (numBins, 0.0), 0.0, 0.0 },
        { "one bin", single, std::pow (100.0 / 513.0, 2.0), NAN },
        { "flat", flat, std::pow (256.0 / 513.0, 2.0), 1.0 },
        { "rising", ramp, NAN, NAN },
        { "peaks over a floor", twoLevels, NAN, NAN },
    };

    const int modes[] = { VantorDSP::brightnessMode, VantorDSP::darknessMode, VantorDSP::noisinessMode,
                          VantorDSP::tonalnessMode };

    for (const auto& c : cases)
    {
        const auto bins = binsFrom (c.magnitudes);

        for (const auto mode : modes)
        {
            const auto feature = VantorDSP::computeSpectralFeature (mode, bins.data(), numBins, binWidth);
            const auto reference = referenceFeature (mode, c.magnitudes, binWidth);
            EXPECT_NEAR (featureDb (feature), featureDb (reference), 1e-3) << c.name << ", mode " << mode;
        }

        // The reference itself is held to the hand-worked numbers, so an error that it shares with
        // the DSP code would still show. NAN rows skip this.
        if (! std::isnan (c.expectedBrightness))
        {
            EXPECT_NEAR (referenceFeature (VantorDSP::brightnessMode, c.magnitudes, binWidth), c.expectedBrightness,
                         1e-9)
                << c.name;
        }
        if (! std::isnan (c.expectedNoisiness))
        {
            EXPECT_NEAR (referenceFeature (VantorDSP::noisinessMode, c.magnitudes, binWidth), c.expectedNoisiness, 1e-6)
                << c.name;
        }
    }

    // Silence: Darkness and Tonalness read 1, so the detector sees 0 dB.
    const std::vector<std::complex<float>> silent (numBins);
    EXPECT_EQ (VantorDSP::computeSpectralFeature (VantorDSP::darknessMode, silent.data(), numBins, binWidth), 1.0f);
    EXPECT_EQ (VantorDSP::computeSpectralFeature (VantorDSP::tonalnessMode, silent.data(), numBins, binWidth), 1.0f);
}

TEST_F (KestrumSpectralTest, FramesEvery256SamplesFromTheDetectorSignal)
{
    struct Case
    {
        const char* name;
        int mode;
        int signal; // 0 sine at bin 40, 1 white noise, 2 two sines
        double toleranceDb;
    };

    // Features that hang on the smallest bins (the flatness of a tone) carry
    // the single-precision transform's rounding; the others are tight.
    const Case cases[] = {
        { "brightness of a sine", VantorDSP::brightnessMode, 0, 0.01 },
        { "darkness of a sine", VantorDSP::darknessMode, 0, 0.01 },
        { "noisiness of noise", VantorDSP::noisinessMode, 1, 0.05 },
        { "tonalness of noise", VantorDSP::tonalnessMode, 1, 0.05 },
        { "brightness of two sines", VantorDSP::brightnessMode, 2, 0.01 },
        { "noisiness of a sine", VantorDSP::noisinessMode, 0, 1.0 },
        { "tonalness of a sine", VantorDSP::tonalnessMode, 0, 1.0 },
    };

    for (const auto& c : cases)
    {
        VantorDSP dsp;
        // The history below keeps the raw input, so the comparison holds only once the sidechain
        // filters no longer alter what the detector gets. That is why samples are run before the
        // mode changes.
        dsp.setSidechainFilter (1000.0, 0.5);
        for (int n = 0; n < 1000; ++n) // the filters fade out; Amplitude mode pushes nothing
            dsp.processSample (0.0, 0.0);

        // Counting towards the first frame starts here. Had the 1000 samples above been collected,
        // that frame would come after 24 more and not after 256.
        dsp.setAnalysisMode (c.mode);
        // Seeded anew for each case, so the noise doesn't depend on the order of the table.
        std::mt19937 random (7);
        std::uniform_real_distribution<double> noise (-0.5, 0.5);
        std::vector<double> history;

        // Has to be called once per sample and in order, because the noise case draws its next
        // number on each call.
        auto signal = [&] (int n)
        {
            switch (c.signal)
            {
                case 0:
                    // Forty whole cycles per window: the Hamming window spreads them over bins 39
                    // to 41 and leaves the rest at rounding level. The 300.3 cycles of the
                    // two-sine case fall between bins and leak widely.
                    return 0.5 * std::sin (2.0 * pi * 40.0 * n / windowSize);
                case 1:
                    return noise (random);
                default:
                    return 0.3 * std::sin (2.0 * pi * 10.0 * n / windowSize)
                           + 0.1 * std::sin (2.0 * pi * 300.3 * n / windowSize);
            }
        };

        for (int n = 0; n < 255; ++n)
        {
            // Rounded to float before it is stored, so the DSP and the reference start from
            // identical values.
            history.push_back ((float) signal (n));
            dsp.processSample (0.0, history.back());
            ASSERT_EQ (dsp.getSpectralFeature(), 0.0f) << c.name << ": no frame before 256 samples";
        }

        for (int n = 255; n < 2048; ++n)
        {
            history.push_back ((float) signal (n));
            const auto before = dsp.getSpectralFeature();
            dsp.processSample (0.0, history.back());

            // A frame is due when n + 1 is a multiple of 256, at n = 255, 511 and so on up to
            // 2047. The feature may change on those samples and must stay put on the others.
            if ((n + 1) % 256 != 0)
            {
                ASSERT_EQ (dsp.getSpectralFeature(), before) << c.name << ": held between frames, sample " << n;
            }
        }

        // The last frame is the last 1024 samples, oldest first (zeros before the start).
        const std::vector<double> frame (history.end() - windowSize, history.end());
        // The loop ends on a frame, so the last 1024 samples of the history are exactly the window
        // behind the current feature.
        const auto reference = referenceFeature (c.mode, referenceSpectrum (frame), 48000.0 / windowSize);
        EXPECT_NEAR (featureDb (dsp.getSpectralFeature()), featureDb (reference), c.toleranceDb) << c.name;
    }
}

namespace
{
    // The features as one running single-precision sum per quantity, a
    // logarithm per bin: what the lane-wise sums and the logarithms of
    // products stand for, to within float rounding.
    float plainFeature (int mode, const std::vector<std::complex<float>>& bins, double binWidthHz)
    {
        const auto numBinsGiven = (int) bins.size();
        const auto width = (float) binWidthHz;
        float sum = 0.0f, weighted = 0.0f, logSum = 0.0f;

        for (int k = 0; k < numBinsGiven; ++k)
        {
            const auto magnitude = std::abs (bins[(size_t) k]);
            sum += magnitude;
            weighted += (float) k * width * magnitude;
            logSum += magnitude < 1.0e-6f ? -10.0f : std::log (magnitude);
        }

        if (mode == VantorDSP::brightnessMode || mode == VantorDSP::darknessMode)
        {
            const auto fraction = (sum < 1.0e-6f ? 0.0f : weighted / sum) / (width * (float) numBinsGiven);
            const auto brightness = fraction * fraction;
            // Uses the DSP's own mirrorLevel, so this version tests the sums; the mirroring is
            // checked separately by the double-precision reference.
            return mode == VantorDSP::brightnessMode ? brightness : (float) VantorDSP::mirrorLevel (brightness);
        }

        const auto mean = sum / (float) numBinsGiven;
        const auto flatness = mean < 1.0e-6f ? 0.0f : std::exp (logSum / (float) numBinsGiven) / mean;
        const auto noisiness = std::clamp (flatness * flatness, 0.0f, 1.0f);
        return mode == VantorDSP::noisinessMode ? noisiness : (float) VantorDSP::mirrorLevel (noisiness);
    }
} // namespace

TEST_F (KestrumSpectralTest, FeaturesMatchThePlainSinglePrecisionSums)
{
    const int modes[] = { VantorDSP::brightnessMode, VantorDSP::darknessMode, VantorDSP::noisinessMode,
                          VantorDSP::tonalnessMode };
    const auto binWidth = 48000.0 / windowSize;
    std::mt19937 random (3);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    // Spectra of frames as the analyser sees them: noise, a tone, a tone over
    // a floor of bins below 1e-6 (they count -10), and bins around 1e-6.
    std::vector<std::pair<std::string, std::vector<std::complex<float>>>> spectra;
    gam::STFT stft;
    std::vector<float> frame (windowSize);

    for (int kind = 0; kind < 3; ++kind)
    {
        for (int n = 0; n < windowSize; ++n)
        {
            const auto tone = (float) (0.5 * std::sin (2.0 * pi * 37.2 * n / windowSize));
            frame[(size_t) n] = kind == 0   ? 0.3f * uniform (random)
                                : kind == 1 ? tone
                                            : tone + 1.0e-9f * uniform (random);
        }

        stft.analyse (frame.data());
        // The bins are copied out because the same transform object is used again for the next
        // kind of frame.
        spectra.emplace_back (kind == 0   ? "noise"
                              : kind == 1 ? "tone"
                                          : "tone over a floor",
                              std::vector<std::complex<float>> (stft.getBins(), stft.getBins() + numBins));
    }

    std::vector<std::complex<float>> threshold (numBins);
    // Puts 1e-6 itself, which takes its logarithm, beside the next float below it, which counts
    // -10. Swapping < for <= in the fast code would move the result far beyond the tolerance.
    for (int k = 0; k < numBins; ++k)
        threshold[(size_t) k] = { k % 3 == 0 ? 1.0e-6f : k % 3 == 1 ? std::nextafter (1.0e-6f, 0.0f) : 0.02f, 0.0f };
    spectra.emplace_back ("bins at and just below 1e-6", threshold);

    // Bin counts that leave the whole-chunk path, or use only the rest.
    for (const auto count : { 7, 64, 65, 200 })
        spectra.emplace_back (
            "noise, " + std::to_string (count) + " bins",
            std::vector<std::complex<float>> (spectra[0].second.begin(), spectra[0].second.begin() + count));

    double largest = 0.0;

    for (const auto& [name, bins] : spectra)
    {
        for (const auto mode : modes)
        {
            const auto fast = VantorDSP::computeSpectralFeature (mode, bins.data(), (int) bins.size(), binWidth);
            const auto plain = plainFeature (mode, bins, binWidth);
            // Relative to the plain result, with a tiny floor so that a feature of zero does not
            // divide by zero.
            const auto relative = std::abs ((double) fast - plain) / std::max (1.0e-30, std::abs ((double) plain));
            largest = std::max (largest, relative);
            EXPECT_LT (relative, 1.0e-4) << name << ", mode " << mode << ": " << fast << " against " << plain;
        }
    }

    // Stored in the test report, so the remaining margin below 1e-4 can be read even when the test
    // passes.
    RecordProperty ("largestRelativeDifference", std::to_string (largest));

    // A magnitude beyond the float range: no feature, as with the plain sums.
    auto overflowing = spectra[0].second;
    // Both parts fit in a float, but their magnitude, about 4.2e38, does not and becomes infinite.
    // Both quotients then turn into infinity over infinity, which is NaN.
    overflowing[9] = { 3.0e38f, 3.0e38f };

    for (const auto mode : { VantorDSP::noisinessMode, VantorDSP::brightnessMode })
    {
        const auto fast = VantorDSP::computeSpectralFeature (mode, overflowing.data(), numBins, binWidth);
        const auto plain = plainFeature (mode, overflowing, binWidth);
        // Compares whether each is NaN, because two NaN values never compare equal.
        EXPECT_EQ (std::isnan (fast), std::isnan (plain)) << "mode " << mode << ": " << fast << " against " << plain;
    }
}
