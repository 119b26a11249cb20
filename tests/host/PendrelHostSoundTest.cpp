// Pendrel's delay as a host hears it through the built VST3 bundle: an
// impulse comes back after the time the "Delay Time" text names, free or
// synced to the host tempo.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"

#include <cmath>

namespace
{
    const CvHostTestProduct& pendrel()
    {
        return getHostTestProducts()[1];
    }

    // The delay in samples the line really reads with: the tap offset is a
    // 32-bit phase over a power-of-two buffer holding at least 10 s.
    double quantisedDelaySamples (double delaySeconds, double sampleRate)
    {
        const auto bufferBits = (int) std::ceil (std::log2 (10.0 * sampleRate));
        const auto bufferLength = std::ldexp (1.0, bufferBits);
        const auto offset =
            std::round ((double) ((float) delaySeconds * (float) (sampleRate / bufferLength)) * 4294967296.0);
        return offset / std::ldexp (1.0, 32 - bufferBits);
    }

    // The framework's time text, back in seconds.
    double secondsOfText (const juce::String& text)
    {
        const auto value = text.getDoubleValue();
        return text.trim().endsWithIgnoreCase ("ms") ? value / 1000.0 : value;
    }

    struct DelayCase
    {
        const char* name;
        double sampleRate;
        bool tempoSync;
        float delayTimeNormalised;
    };

    // The free time curve, in single precision as the product computes it;
    // synced, the default division is an eighth note: 0.25 s at 120 bpm.
    double delaySecondsOf (const DelayCase& c)
    {
        return c.tempoSync
                   ? 0.25
                   : (double) (c.delayTimeNormalised * c.delayTimeNormalised * c.delayTimeNormalised * 10.0f + 0.005f);
    }

    std::ostream& operator<< (std::ostream& stream, const DelayCase& c)
    {
        return stream << c.name;
    }

    class PendrelDelayTest : public testing::TestWithParam<DelayCase>
    {
    };
}

TEST_P (PendrelDelayTest, ImpulseComesBackAfterTheNamedDelay)
{
    const auto& c = GetParam();
    auto plugin = loadHostTestProduct (pendrel(), c.sampleRate, 512);
    ASSERT_NE (plugin, nullptr);

    CvHostedPlugin::ProcessSetup setup;
    setup.sampleRate = c.sampleRate;
    setup.blockSize = 512;
    setup.tempoBpm = 120.0;
    setup.playing = true;
    ASSERT_TRUE (plugin->prepare (setup));

    auto set = [&plugin] (const char* name, float value)
    {
        const auto index = plugin->findParameter (name);
        ASSERT_GE (index, 0) << "no host parameter \"" << name << "\"";
        ASSERT_TRUE (plugin->setParameter (index, value));
    };

    set ("Tempo Sync", c.tempoSync ? 1.0f : 0.0f);
    set ("Dry/Wet", 1.0f);
    set ("Feedback", 0.0f);
    set ("Delay Time", c.delayTimeNormalised);

    if (! c.tempoSync)
    {
        const auto text = plugin->getParameter (plugin->findParameter ("Delay Time"))->getCurrentValueAsText();
        EXPECT_NEAR (secondsOfText (text), delaySecondsOf (c), delaySecondsOf (c) * 0.01)
            << c << ": text \"" << text << "\"";
    }

    // The pre-roll lets the start-up clear of the line pass first.
    const auto impulsePosition = (int) (0.1 * c.sampleRate);
    const auto delaySamples = quantisedDelaySamples (delaySecondsOf (c), c.sampleRate);
    const auto numSamples = impulsePosition + (int) delaySamples + (int) (0.05 * c.sampleRate);

    juce::AudioBuffer<float> input (2, numSamples);
    input.clear();
    input.setSample (0, impulsePosition, 0.5f);
    input.setSample (1, impulsePosition, 0.5f);

    const auto output = plugin->render (input);
    ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

    // The taps read after the write position has moved on, so a whole
    // delay of D samples is heard D - 1 samples after the write; a fraction
    // shares the impulse with the sample after.
    const auto expectedFirst = impulsePosition + (int) std::floor (delaySamples) - 1;

    for (int channel = 0; channel < 2; ++channel)
    {
        auto first = -1;

        for (int i = 0; i < numSamples && first < 0; ++i)
            if (std::abs (output.getSample (channel, i)) > 1.0e-3f)
                first = i;

        EXPECT_EQ (first, expectedFirst) << c << ": channel " << channel;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Rates, PendrelDelayTest, testing::Values (
    DelayCase { "Free44k", 44100.0, false, 0.5f },
    DelayCase { "Free48k", 48000.0, false, 0.25f },
    DelayCase { "Free96kShortest", 96000.0, false, 0.0f },
    DelayCase { "EighthAt120Bpm44k", 44100.0, true, 0.5f },
    DelayCase { "EighthAt120Bpm96k", 96000.0, true, 0.5f }),
    [] (const testing::TestParamInfo<DelayCase>& paramInfo) { return std::string (paramInfo.param.name); });
// clang-format on
