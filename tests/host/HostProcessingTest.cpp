// Audio through the VST3 path at the rates and block sizes hosts use, with
// parameter sets drawn at random, long silent tails after loud input, and
// MIDI: the output must always be finite, free of subnormals, and carry the
// signal.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"
#include "tools/hosting/CvTestSignal.h"

namespace
{
    class HostProcessingTest : public testing::TestWithParam<CvHostTestProduct>
    {
    };

    const double sampleRates[] { 44100.0, 48000.0, 96000.0 };
    const int blockSizes[] { 1, 2, 3, 17, 64, 511, 512, 1024, 4096 };

    juce::AudioBuffer<float> makeProgramme (int numChannels, int numSamples, double sampleRate)
    {
        auto signal = CvTestSignal::sine (440.0, -12.0).generate (numChannels, numSamples, sampleRate);
        const auto noise = CvTestSignal::noise (-24.0, 3).generate (numChannels, numSamples, sampleRate);

        for (int channel = 0; channel < numChannels; ++channel)
            signal.addFrom (channel, 0, noise, channel, 0, numSamples);

        return signal;
    }

    // Loud input, then a long silence in which tails decay towards the
    // subnormal range, then loud input again.
    juce::AudioBuffer<float> makeDecayProgramme (int numChannels, double sampleRate)
    {
        const auto second = (int) sampleRate;
        juce::AudioBuffer<float> signal (numChannels, 4 * second);
        signal.clear();

        const auto impulse = CvTestSignal::impulse (0.0).generate (numChannels, 1, sampleRate);
        const auto noise = CvTestSignal::noise (0.0, 11).generate (numChannels, second / 2, sampleRate);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            signal.copyFrom (channel, 0, impulse, channel, 0, 1);
            signal.copyFrom (channel, 2 * second, noise, channel, 0, second / 2);
        }

        return signal;
    }
}

TEST_P (HostProcessingTest, ProcessesEveryRateAndBlockSizeCleanly)
{
    for (const auto sampleRate : sampleRates)
    {
        auto plugin = loadHostTestProduct (GetParam(), sampleRate, 512);
        ASSERT_NE (plugin, nullptr);

        for (const auto blockSize : blockSizes)
        {
            SCOPED_TRACE ("rate " + std::to_string ((int) sampleRate) + ", block " + std::to_string (blockSize));

            CvHostedPlugin::ProcessSetup setup;
            setup.sampleRate = sampleRate;
            setup.blockSize = blockSize;
            ASSERT_TRUE (plugin->prepare (setup));

            const auto numSamples = juce::jmax (8 * blockSize, (int) (0.05 * sampleRate));
            const auto input = makeProgramme (2, numSamples, sampleRate);
            const auto output = plugin->render (input);

            EXPECT_EQ (CvSignalChecks::findBadSamples (output), "");

            // Past the first block (which fades in), every output channel carries the input.
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                EXPECT_GT (output.getMagnitude (channel, blockSize, numSamples - blockSize), 1.0e-3f)
                    << "output channel " << channel << " is silent";
        }
    }
}

TEST_P (HostProcessingTest, SilenceStaysSilentAtDefaults)
{
    auto plugin = loadPreparedHostTestProduct (GetParam());
    ASSERT_NE (plugin, nullptr);

    const auto output = plugin->render (CvTestSignal::silence().generate (2, 48000, 48000.0));
    EXPECT_EQ (CvSignalChecks::findBadSamples (output), "");
    EXPECT_LE (CvSignalChecks::getPeak (output), 1.0e-6f) << "noise or offset added to silence";
}

TEST_P (HostProcessingTest, CopesWhenTheHostPreparesForLargerBlocks)
{
    // A VST3 host may only pass blocks up to the size it prepared for, so a
    // host that wants larger blocks sets the plug-in up again (here without
    // releasing it first, as some hosts do) and the next blocks are larger.
    auto plugin = loadPreparedHostTestProduct (GetParam(), 48000.0, 64);
    ASSERT_NE (plugin, nullptr);

    const auto input = makeProgramme (2, 48000, 48000.0);
    int position = 0;

    for (const auto blockSize : { 64, 4096, 8192, 32 })
    {
        SCOPED_TRACE ("block " + std::to_string (blockSize));
        plugin->getInstance().prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), blockSize);

        for (int i = 0; i < 3; ++i)
        {
            fillFromSignal (*plugin, block, input, position % (48000 - blockSize));
            position += blockSize;
            plugin->processBlock (block);
            EXPECT_EQ (CvSignalChecks::findBadSamples (block), "");
        }

        EXPECT_GT (block.getMagnitude (0, 0, blockSize), 1.0e-3f);
    }
}

TEST_P (HostProcessingTest, RandomParameterSetsStayFiniteAndFreeOfSubnormals)
{
    const auto& product = GetParam();

    for (const auto seed : { 1, 2, 3, 4, 5, 6 })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        auto plugin = loadPreparedHostTestProduct (product, 48000.0, 256);
        ASSERT_NE (plugin, nullptr);

        // The whole range of every parameter, not just the range the
        // products' own randomiser keeps to.
        juce::Random random (seed);
        auto* bypass = plugin->getInstance().getBypassParameter();

        for (int i = 0; i < plugin->getNumParameters(); ++i)
            if (plugin->getParameter (i) != bypass)
                plugin->setParameter (i, random.nextInt (4) == 0 ? (float) random.nextInt (2) : random.nextFloat());

        const auto output = plugin->render (makeDecayProgramme (2, 48000.0));
        EXPECT_EQ (CvSignalChecks::findBadSamples (output), "");
    }
}

TEST_P (HostProcessingTest, AcceptsMidiAndSendsNone)
{
    auto plugin = loadPreparedHostTestProduct (GetParam(), 48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    const auto input = makeProgramme (2, 256 * 40, 48000.0);
    juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), 256);
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += 256)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 17);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 100);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 255);

        fillFromSignal (*plugin, block, input, start);
        plugin->processBlock (block, midi);

        EXPECT_EQ (midi.getNumEvents(), 0) << "MIDI came out of a plug-in that produces none";
        EXPECT_EQ (CvSignalChecks::findBadSamples (block), "");
    }
}

CV_INSTANTIATE_FOR_PRODUCTS (HostProcessingTest);
