// Kestrum's sound as a host hears it through the built VST3 bundle: a steady
// sine lands on the hard-knee compressor or expander curve, the saturation
// colour and the limiter shape it as their formulas say, the lookahead set
// through the product state is the latency the host is told and the delay an
// impulse comes out with, and both bypasses pass the input.

#include "framework/processor/CvOptionsFile.h"
#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"

#include <cmath>
#include <complex>

namespace
{
    const CvHostTestProduct& kestrum()
    {
        return getHostTestProducts()[0];
    }

    // Levels in dB at 6 dB per doubling, as the product measures them.
    double toDb (double gain)
    {
        return 19.9315685693 * std::log10 (gain);
    }

    double thresholdToNormalised (double thresholdDb)
    {
        return (thresholdDb + 80.0) / 80.0;
    }
    double ratioToNormalised (double ratio)
    {
        return std::pow ((ratio - 1.0) / 99.0, 0.25);
    }

    juce::AudioBuffer<float> makeSine (double amplitude, double frequencyHz, int numSamples, double sampleRate)
    {
        juce::AudioBuffer<float> sine (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto value =
                (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequencyHz * i / sampleRate));
            sine.setSample (0, i, value);
            sine.setSample (1, i, value);
        }

        return sine;
    }

    juce::AudioBuffer<float> makeImpulse (int position, int numSamples)
    {
        juce::AudioBuffer<float> impulse (2, numSamples);
        impulse.clear();
        impulse.setSample (0, position, 0.5f);
        impulse.setSample (1, position, 0.5f);
        return impulse;
    }

    float peakOfRange (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
    {
        return buffer.getMagnitude (channel, start, numSamples);
    }

    int indexOfPeak (const juce::AudioBuffer<float>& buffer, int channel)
    {
        auto best = 0;

        for (int i = 1; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
                best = i;

        return best;
    }

    std::unique_ptr<CvHostedPlugin> loadKestrum (double sampleRate, int blockSize = 512)
    {
        return loadPreparedHostTestProduct (kestrum(), sampleRate, blockSize);
    }

    void setHostParameter (CvHostedPlugin& plugin, const char* name, double normalised)
    {
        const auto index = plugin.findParameter (name);
        ASSERT_GE (index, 0) << "no host parameter \"" << name << "\"";
        ASSERT_TRUE (plugin.setParameter (index, (float) normalised));
    }

    // Lookahead, Sidechain and Audition are no host parameters: a project or
    // preset sets them through the product's state.
    void setThroughState (CvHostedPlugin& plugin, const char* key, double normalised)
    {
        auto state = plugin.getProductStateXml();
        ASSERT_NE (state, nullptr);
        state->setAttribute (key, normalised);
        ASSERT_TRUE (plugin.setStateXml (*state));
        CvHostedPlugin::pumpMessages (20);
    }

    void setLookahead (CvHostedPlugin& plugin, double normalised)
    {
        setThroughState (plugin, "Lookahead", normalised);
    }

    //==============================================================================
    struct CurveCase
    {
        double sampleRate;
        double thresholdDb;
        double ratio;
        double amplitude;
        bool expand = false;
    };

    std::ostream& operator<< (std::ostream& stream, const CurveCase& c)
    {
        return stream << c.sampleRate << " Hz, threshold " << c.thresholdDb << " dB, ratio " << c.ratio
                      << ", sine amplitude " << c.amplitude << (c.expand ? ", expanding" : "");
    }

    class KestrumCurveTest : public testing::TestWithParam<CurveCase>
    {
    };
}

TEST_P (KestrumCurveTest, SteadySineLandsOnTheStaticCurve)
{
    const auto& c = GetParam();
    auto plugin = loadKestrum (c.sampleRate);
    ASSERT_NE (plugin, nullptr);

    setHostParameter (*plugin, "Threshold", thresholdToNormalised (c.thresholdDb));
    setHostParameter (*plugin, "Ratio", ratioToNormalised (c.ratio));
    setHostParameter (*plugin, "Expand", c.expand ? 1.0 : 0.0);

    const auto numSamples = (int) c.sampleRate;
    const auto sine = makeSine (c.amplitude, 1000.0, numSamples, c.sampleRate);
    const auto output = plugin->render (sine, &sine);
    ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

    // The detector follows the rectified mean of the sine, 2/pi of its peak.
    const auto detectorDb = toDb (c.amplitude * 2.0 / juce::MathConstants<double>::pi);
    auto expectedGainDb = 0.0;

    if (! c.expand && detectorDb > c.thresholdDb)
        expectedGainDb = (detectorDb - c.thresholdDb) / c.ratio + c.thresholdDb - detectorDb;
    else if (c.expand && detectorDb < c.thresholdDb)
        expectedGainDb = (detectorDb - c.thresholdDb) * c.ratio + c.thresholdDb - detectorDb;

    // Measured over the last tenth of a second, long after attack and meter settle.
    const auto tail = numSamples / 10;
    const auto outputPeak = peakOfRange (output, 0, numSamples - tail, tail);
    const auto inputPeak = peakOfRange (sine, 0, numSamples - tail, tail);

    EXPECT_NEAR (toDb (outputPeak / inputPeak), expectedGainDb, 0.5) << c;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Rates, KestrumCurveTest, testing::Values (
    CurveCase { 44100.0, -30.0, 4.0, 0.5 },     // 24 dB over, 18 dB of reduction
    CurveCase { 48000.0, -20.0, 2.0, 0.25 },
    CurveCase { 96000.0, -40.0, 10.0, 0.5 },
    CurveCase { 48000.0, -20.0, 4.0, 0.05 },    // below the threshold: untouched
    CurveCase { 44100.0, -20.0, 2.0, 0.05, true },  // 10 dB under, 10 dB more
    CurveCase { 96000.0, -30.0, 1.5, 0.01, true },
    CurveCase { 48000.0, -20.0, 3.0, 0.5, true })); // above the threshold: untouched
// clang-format on

//==============================================================================
namespace
{
    // Kestrum's options ("Limiter", "AverageStereo") are global, read from
    // the options file when an instance is created; each test process has a
    // home of its own.
    struct ScopedKestrumOption
    {
        ScopedKestrumOption (const char* key, int value)
        {
            file = CvOptionsFileLocation::fileFor ("Corvane Kestrum");

            const auto properties = CvOptionsFile::open ("Corvane Kestrum");
            properties->setValue (key, value);
            properties->saveIfNeeded();
        }

        ~ScopedKestrumOption() { file.deleteFile(); }

        juce::File file;
    };

    class KestrumColourAndLimiterTest : public testing::TestWithParam<double>
    {
    };
}

TEST_P (KestrumColourAndLimiterTest, SaturationShapesAsTanhOfTheDrive)
{
    const auto sampleRate = GetParam();
    auto plugin = loadKestrum (sampleRate);
    ASSERT_NE (plugin, nullptr);

    // Full colour in "Saturation": tanh (16 x) / 16, no compression (ratio 1).
    setHostParameter (*plugin, "Color Mode", 1.0 / 6.0);
    setHostParameter (*plugin, "Color", 1.0);

    for (const auto amplitude : { 0.01, 0.05, 0.5 })
    {
        const auto numSamples = (int) sampleRate / 2;
        const auto sine = makeSine (amplitude, 1000.0, numSamples, sampleRate);
        const auto output = plugin->render (sine, &sine);
        ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

        const auto tail = numSamples / 10;
        const auto expectedPeak = std::tanh (16.0 * amplitude) / 16.0;
        EXPECT_NEAR (peakOfRange (output, 0, numSamples - tail, tail) / expectedPeak, 1.0, 0.01)
            << sampleRate << " Hz, amplitude " << amplitude;
    }
}

TEST_P (KestrumColourAndLimiterTest, LimiterHoldsTheOutputAtMinusOneDb)
{
    const auto sampleRate = GetParam();
    const ScopedKestrumOption limiterOn ("Limiter", 1);
    auto plugin = loadKestrum (sampleRate);
    ASSERT_NE (plugin, nullptr);

    // Out Gain at its top (x8) would take a 0.5 sine to 4.
    setHostParameter (*plugin, "Out Gain", 1.0);

    const auto numSamples = (int) sampleRate;
    const auto sine = makeSine (0.5, 1000.0, numSamples, sampleRate);
    const auto output = plugin->render (sine, &sine);
    ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

    const auto tail = numSamples / 10;
    const auto ceiling = std::pow (2.0, -1.0 / 6.0); // -1 dB at 6 dB per doubling
    EXPECT_NEAR (peakOfRange (output, 0, numSamples - tail, tail), ceiling, 0.02 * ceiling) << sampleRate << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Rates, KestrumColourAndLimiterTest, testing::Values (44100.0, 48000.0, 96000.0));

//==============================================================================
namespace
{
    struct LookaheadCase
    {
        double sampleRate;
        double lookaheadNormalised;
        int latencySamples;
    };

    std::ostream& operator<< (std::ostream& stream, const LookaheadCase& c)
    {
        return stream << c.sampleRate << " Hz, lookahead " << c.lookaheadNormalised;
    }

    class KestrumLookaheadTest : public testing::TestWithParam<LookaheadCase>
    {
    };
}

TEST_P (KestrumLookaheadTest, LatencyIsTheLookaheadAndAnImpulseComesOutAlignedWithIt)
{
    const auto& c = GetParam();
    auto plugin = loadKestrum (c.sampleRate);
    ASSERT_NE (plugin, nullptr);
    setLookahead (*plugin, c.lookaheadNormalised);

    // A loaded state starts the delay at its lookahead; the impulse comes half
    // a second in all the same.
    const auto impulsePosition = (int) (0.5 * c.sampleRate);
    const auto input = makeImpulse (impulsePosition, impulsePosition + c.latencySamples + (int) (0.1 * c.sampleRate));
    const auto output = plugin->render (input, &input);
    // The plug-in tells the host about a new latency from its message thread:
    // give a loaded machine time to deliver it.
    for (int wait = 0; wait < 100 && plugin->getInstance().getLatencySamples() != c.latencySamples; ++wait)
        CvHostedPlugin::pumpMessages (20);

    EXPECT_EQ (plugin->getInstance().getLatencySamples(), c.latencySamples) << c;
    EXPECT_EQ (indexOfPeak (output, 0) - impulsePosition, c.latencySamples) << c;
    EXPECT_NEAR (output.getSample (0, impulsePosition + c.latencySamples), 0.5f, 1.0e-3f) << c;

    // A lookahead that is no whole number of samples still delays by whole
    // samples: one sample out, nothing shared with its neighbours, so the
    // top end is not dulled.
    const auto peak = impulsePosition + c.latencySamples;
    const auto window = 64;
    auto elsewhere = 0.0f;

    for (int i = peak - window; i <= peak + window; ++i)
        if (i != peak)
            elsewhere = juce::jmax (elsewhere, std::abs (output.getSample (0, i)));

    EXPECT_LT (elsewhere, 1.0e-6f) << c << ": the impulse spread beyond one sample";

    // The response of that stretch, at 20 kHz against 1 kHz.
    auto magnitudeAt = [&] (double frequencyHz)
    {
        std::complex<double> sum;

        for (int i = peak - window; i <= peak + window; ++i)
            sum += (double) output.getSample (0, i)
                   * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequencyHz * i / c.sampleRate);

        return std::abs (sum);
    };

    EXPECT_NEAR (toDb (magnitudeAt (20000.0) / magnitudeAt (1000.0)), 0.0, 0.01) << c << ": not flat to 20 kHz";
}

// Whole lookaheads, and ones that fall between two samples (25 ms at
// 44.1 kHz is 1102.5 samples; the host is told the nearest sample, halves
// away from zero).
// clang-format off
INSTANTIATE_TEST_SUITE_P (Rates, KestrumLookaheadTest, testing::Values (
    LookaheadCase { 44100.0, 1.0, 4410 },
    LookaheadCase { 48000.0, 1.0, 4800 },
    LookaheadCase { 96000.0, 1.0, 9600 },
    LookaheadCase { 48000.0, 0.5, 1200 },
    LookaheadCase { 48000.0, 0.0, 0 },
    LookaheadCase { 44100.0, 0.5, 1103 },   // 1102.5 samples
    LookaheadCase { 44100.0, 0.3, 397 },    // 396.9
    LookaheadCase { 48000.0, 0.123, 73 },   // 72.62
    LookaheadCase { 48000.0, 0.61, 1786 },  // 1786.08
    LookaheadCase { 96000.0, 0.77, 5692 })); // 5691.84
// clang-format on

//==============================================================================
namespace
{
    struct BypassCase
    {
        const char* name;
        bool productBypass;
        bool hostBypass;
        double lookaheadNormalised;
        int delaySamples; // of the passed input
    };

    std::ostream& operator<< (std::ostream& stream, const BypassCase& c)
    {
        return stream << c.name;
    }

    class KestrumBypassTest : public testing::TestWithParam<BypassCase>
    {
    };
}

TEST_P (KestrumBypassTest, BypassPassesTheInput)
{
    const auto& c = GetParam();
    constexpr auto sampleRate = 48000.0;
    constexpr auto blockSize = 256;
    auto plugin = loadKestrum (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    setLookahead (*plugin, c.lookaheadNormalised);

    // Heavy compression, so a path that still compresses cannot pass for the input.
    setHostParameter (*plugin, "Threshold", thresholdToNormalised (-40.0));
    setHostParameter (*plugin, "Ratio", ratioToNormalised (20.0));

    if (c.productBypass)
        setHostParameter (*plugin, "Bypass", 1.0);

    const auto numSamples = (int) sampleRate;
    juce::AudioBuffer<float> input (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // Two unrelated tones per channel: a stereo input that changes level.
        input.setSample (0, i, (float) (0.4 * std::sin (0.05 * i) + 0.2 * std::sin (0.0031 * i)));
        input.setSample (1, i, (float) (0.3 * std::sin (0.071 * i) - 0.25 * std::sin (0.0017 * i)));
    }

    const auto output = plugin->render (input, &input, c.hostBypass);
    ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

    // Past the fade-in, the lookahead glide and the dry/wet smoothing.
    const auto start = numSamples / 2;

    for (int channel = 0; channel < 2; ++channel)
    {
        auto worst = 0.0f;

        for (int i = start; i < numSamples; ++i)
            worst = juce::jmax (
                worst, std::abs (output.getSample (channel, i) - input.getSample (channel, i - c.delaySamples)));

        EXPECT_LT (worst, 1.0e-4f) << c << ": channel " << channel;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Paths, KestrumBypassTest, testing::Values (
    BypassCase { "ProductBypass", true, false, 0.0, 0 },
    BypassCase { "ProductBypassWithLookahead", true, false, 1.0, 4800 },
    BypassCase { "HostBypass", false, true, 0.0, 0 },
    BypassCase { "HostBypassWithLookahead", false, true, 1.0, 0 }),
    [] (const testing::TestParamInfo<BypassCase>& paramInfo) { return std::string (paramInfo.param.name); });
// clang-format on

//==============================================================================
namespace
{
    // A fresh instance, given its lookahead by a state before or after the
    // host prepares it, as a project reopens.
    struct StartCase
    {
        const char* name;
        bool stateBeforePreparation;
    };

    std::ostream& operator<< (std::ostream& stream, const StartCase& c)
    {
        return stream << c.name;
    }

    class KestrumLookaheadStartTest : public testing::TestWithParam<StartCase>
    {
    };
}

TEST_P (KestrumLookaheadStartTest, AFreshInstanceIsAlignedWithItsLatencyFromTheFirstSample)
{
    const auto& c = GetParam();
    constexpr auto sampleRate = 48000.0;
    constexpr auto lookaheadSamples = 480; // 10 ms
    const auto lookaheadNormalised = std::sqrt (0.1);

    auto plugin = loadHostTestProduct (kestrum(), sampleRate);
    ASSERT_NE (plugin, nullptr);

    if (c.stateBeforePreparation)
        setLookahead (*plugin, lookaheadNormalised);

    CvHostedPlugin::ProcessSetup setup;
    setup.sampleRate = sampleRate;
    ASSERT_TRUE (plugin->prepare (setup));

    if (! c.stateBeforePreparation)
        setLookahead (*plugin, lookaheadNormalised);

    // Well inside the 0.3 s a glide from 0 would take.
    constexpr auto impulsePosition = 100;
    const auto input = makeImpulse (impulsePosition, 4096);
    const auto output = plugin->render (input, &input);

    EXPECT_EQ (indexOfPeak (output, 0) - impulsePosition, lookaheadSamples) << c;
    EXPECT_NEAR (output.getSample (0, impulsePosition + lookaheadSamples), 0.5f, 1.0e-3f) << c;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (States, KestrumLookaheadStartTest, testing::Values (
    StartCase { "StateThenPreparation", true },
    StartCase { "PreparationThenState", false }),
    [] (const testing::TestParamInfo<StartCase>& paramInfo) { return std::string (paramInfo.param.name); });
// clang-format on

//==============================================================================
TEST (KestrumAutomaticMakeupTest, KeepsGrowingAsTheAutomaticThresholdFallsBelowMinus80Db)
{
    constexpr auto sampleRate = 48000.0;
    auto plugin = loadKestrum (sampleRate);
    ASSERT_NE (plugin, nullptr);

    // 4:1 with the threshold knob at its bottom (-80 dB), AGC and automatic
    // threshold on; the input a steady -110 dB, which the running level
    // follows within its 4 s.
    setHostParameter (*plugin, "Threshold", 0.0);
    setHostParameter (*plugin, "Ratio", ratioToNormalised (4.0));
    setHostParameter (*plugin, "AGC", 1.0);
    setHostParameter (*plugin, "Auto Threshold", 1.0);

    const auto level = std::pow (2.0, -110.0 / 6.0);
    const auto numSamples = (int) (6.0 * sampleRate);
    juce::AudioBuffer<float> input (2, numSamples);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (input.getWritePointer (channel), (float) level, numSamples);

    const auto output = plugin->render (input, &input);

    // The effective threshold sits 15 % of the way from -110 dB to -80 dB,
    // at -105.5 dB: no reduction, and a make-up of 1 + 8 (105.5 / 80) (3 / 100)^0.3.
    const auto expected = 1.0 + 8.0 * (105.5 / 80.0) * std::pow (0.03, 0.3);
    EXPECT_NEAR (output.getSample (0, numSamples - 1) / level, expected, 0.01);
}

//==============================================================================
namespace
{
    // One main input channel into two outputs, every sidechain layout: the
    // two outputs must be one signal, whatever the detector hears and while
    // colour stages cross-fade.
    struct OneInputCase
    {
        const char* name;
        juce::AudioChannelSet sidechain;
        bool detectorOnSidechain;
        int colourMode; // the second half switches to the next one
        bool audition;
        double filter; // 0.5: off
        bool averageStereo = true;
    };

    std::ostream& operator<< (std::ostream& stream, const OneInputCase& c)
    {
        return stream << c.name;
    }

    class KestrumOneInputTwoOutputsTest : public testing::TestWithParam<OneInputCase>
    {
    };

    juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, double amplitude, juce::int64 seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> noise (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                noise.setSample (channel, i, (float) (amplitude * (2.0 * random.nextDouble() - 1.0)));

        return noise;
    }
}

TEST_P (KestrumOneInputTwoOutputsTest, BothOutputsCarryTheSameProcessedInput)
{
    const auto& c = GetParam();
    const ScopedKestrumOption averageStereo ("AverageStereo", c.averageStereo ? 1 : 0);
    constexpr auto sampleRate = 48000.0;
    constexpr auto blockSize = 256;

    auto plugin = loadHostTestProduct (kestrum(), sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::mono(), c.sidechain };
    layout.outputBuses = { juce::AudioChannelSet::stereo() };
    CvHostedPlugin::ProcessSetup setup;
    setup.sampleRate = sampleRate;
    setup.blockSize = blockSize;
    setup.layout = layout;
    ASSERT_TRUE (plugin->prepare (setup)) << c;

    setHostParameter (*plugin, "Threshold", 0.6);
    setHostParameter (*plugin, "Ratio", 0.5);
    setHostParameter (*plugin, "Color", 0.3);
    setHostParameter (*plugin, "Color Mode", c.colourMode / 6.0);
    setHostParameter (*plugin, "Filter", c.filter);
    setLookahead (*plugin, 0.3);
    setThroughState (*plugin, "Sidechain", c.detectorOnSidechain ? 1.0 : 0.0);
    setThroughState (*plugin, "Audition", c.audition ? 1.0 : 0.0);

    // Loud enough to compress, and a sidechain whose channels differ.
    const auto numSamples = (int) (0.25 * sampleRate);
    const auto input = makeNoise (1, numSamples, 0.5, 1);
    const auto sidechain = makeNoise (2, numSamples, 0.8, 2);

    for (const auto half : { "first", "second" })
    {
        const auto output = plugin->render (input, &sidechain);
        ASSERT_EQ (output.getNumChannels(), 2);
        ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");
        EXPECT_GT (output.getMagnitude (0, 0, numSamples), 1.0e-3f) << c << ", " << half << " half";

        auto worst = 0.0f;

        for (int i = 0; i < numSamples; ++i)
            worst = juce::jmax (worst, std::abs (output.getSample (0, i) - output.getSample (1, i)));

        EXPECT_EQ (worst, 0.0f) << c << ", " << half << " half";

        // The detector moves (a block's cross-fade) and the colour stage
        // changes (a 0.05 s cross-fade of two stages).
        setHostParameter (*plugin, "Color Mode", ((c.colourMode + 1) % 7) / 6.0);
        setThroughState (*plugin, "Sidechain", c.detectorOnSidechain ? 0.0 : 1.0);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Layouts, KestrumOneInputTwoOutputsTest, testing::Values (
    OneInputCase { "StereoSidechainDetectorOnInput", juce::AudioChannelSet::stereo(), false, 0, false, 0.5 },
    OneInputCase { "StereoSidechainDetectorOnSidechain", juce::AudioChannelSet::stereo(), true, 1, false, 0.5 },
    OneInputCase { "StereoSidechainAuditionedThroughGlidingFilter", juce::AudioChannelSet::stereo(), true, 2, true, 0.8 },
    OneInputCase { "StereoSidechainLouderChannel", juce::AudioChannelSet::stereo(), true, 3, true, 0.3, false },
    OneInputCase { "MonoSidechain", juce::AudioChannelSet::mono(), true, 4, true, 0.5 },
    OneInputCase { "MonoSidechainDetectorOnInput", juce::AudioChannelSet::mono(), false, 5, false, 0.2 },
    OneInputCase { "NoSidechain", juce::AudioChannelSet::disabled(), false, 6, true, 0.7 }),
    [] (const testing::TestParamInfo<OneInputCase>& paramInfo) { return std::string (paramInfo.param.name); });
// clang-format on
