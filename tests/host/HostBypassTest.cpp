// Host bypass through the VST3 path: JUCE's host turns processBlockBypassed
// into the plug-in's bypass parameter. A change of bypass passes through
// silence over two blocks (the sounding path fades out over one whole block,
// the other fades in over the next), the bypassed plug-in passes its input
// unchanged, the host's state keeps the bypass, and the latency the host sees
// follows the path that sounds.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"
#include "tools/hosting/CvTestSignal.h"
#include "tools/hosting/CvVst3Introspection.h"

namespace
{
    class HostBypassTest : public testing::TestWithParam<CvHostTestProduct>
    {
    protected:
        static constexpr int blockSize = 256;

        void SetUp() override
        {
            plugin = loadPreparedHostTestProduct (GetParam(), 48000.0, blockSize);
            ASSERT_NE (plugin, nullptr);
            input = CvTestSignal::noise (-6.0, 5).generate (2, 48000 * 4, 48000.0);
            block.setSize (plugin->getNumBufferChannels(), blockSize);
            blockInput.setSize (plugin->getNumBufferChannels(), blockSize);
        }

        // Processes the next block of the input; keeps a copy of what went in.
        void processNext (bool bypassed)
        {
            fillFromSignal (*plugin, block, input, position);
            blockInput.makeCopyOf (block, true);
            position += blockSize;
            plugin->processBlock (block, bypassed);
            ASSERT_EQ (CvSignalChecks::findBadSamples (block), "");
        }

        int numOutputs() const { return plugin->getNumMainOutputChannels(); }

        // Output sample = input sample x gain(i), gain given per sample index.
        template <typename Gain>
        void expectInputTimes (Gain gain, const char* what)
        {
            for (int channel = 0; channel < numOutputs(); ++channel)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_NEAR (block.getSample (channel, i), blockInput.getSample (channel, i) * gain (i), 1.0e-5f)
                        << what << ": channel " << channel << " sample " << i;
        }

        void expectStartsFromSilence (const char* what)
        {
            for (int channel = 0; channel < numOutputs(); ++channel)
                EXPECT_EQ (block.getSample (channel, 0), 0.0f) << what << ": channel " << channel;
        }

        // The last sample of a block fading out is at most 1/n of the level.
        void expectEndsNearSilence (float levelBefore, const char* what)
        {
            for (int channel = 0; channel < numOutputs(); ++channel)
                EXPECT_LE (std::abs (block.getSample (channel, blockSize - 1)),
                           2.0f * levelBefore / (float) blockSize + 1.0e-6f)
                    << what << ": channel " << channel;
        }

        float peak() const { return CvSignalChecks::getPeak (block, numOutputs()); }

        std::unique_ptr<CvHostedPlugin> plugin;
        juce::AudioBuffer<float> input, block, blockInput;
        int position = 0;
    };

    float rising (int i)
    {
        return (float) i / 256.0f;
    }
    float falling (int i)
    {
        return 1.0f - (float) i / 256.0f;
    }
}

TEST_P (HostBypassTest, BypassFadesThroughSilenceAndPassesTheInputUnchanged)
{
    // A new instance starts silent and fades its first block in.
    processNext (false);
    expectStartsFromSilence ("first block of a new instance");

    for (int i = 0; i < 20; ++i)
        processNext (false);

    const auto processedLevel = peak();

    processNext (true);
    expectEndsNearSilence (processedLevel, "processed path fading out");

    processNext (true);
    expectInputTimes (rising, "dry path fading in");

    for (int i = 0; i < 5; ++i)
    {
        processNext (true);
        expectInputTimes ([] (int) { return 1.0f; }, "bypassed");
    }

    processNext (false);
    expectInputTimes (falling, "dry path fading out");

    processNext (false);
    expectStartsFromSilence ("processed path fading in");

    processNext (false);
    EXPECT_GT (peak(), 1.0e-3f) << "the processed path came back silent";
}

TEST_P (HostBypassTest, AlternatingBypassNeverSoundsAPathAtFullLevel)
{
    for (int i = 0; i < 20; ++i)
        processNext (false);

    auto levelBefore = peak();

    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE ("alternating block " + std::to_string (i));
        processNext (i % 2 == 0);

        // Every block is a fade: in from silence or out to silence.
        const auto fadesIn = block.getSample (0, 0) == 0.0f;

        if (! fadesIn)
            expectEndsNearSilence (levelBefore, "fade out");

        levelBefore = juce::jmax (levelBefore, peak());
    }
}

TEST_P (HostBypassTest, TheHostStateKeepsTheHostBypass)
{
    for (int i = 0; i < 3; ++i)
        processNext (false);

    const auto playingState = plugin->getState();

    for (int i = 0; i < 3; ++i)
        processNext (true);

    const auto bypassedState = plugin->getState();

    // A new instance given the bypassed state stays bypassed while the host
    // goes on with plain blocks: the dry path fades in and plays.
    plugin = loadPreparedHostTestProduct (GetParam(), 48000.0, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->setState (bypassedState);
    CvHostedPlugin::pumpMessages (20);
    EXPECT_GE (plugin->getInstance().getBypassParameter()->getValue(), 0.5f);

    processNext (false);
    expectInputTimes (rising, "dry path fading in");
    processNext (false);
    expectInputTimes ([] (int) { return 1.0f; }, "bypassed");

    // The state of a playing plug-in ends the bypass.
    plugin->setState (playingState);
    CvHostedPlugin::pumpMessages (20);
    EXPECT_LT (plugin->getInstance().getBypassParameter()->getValue(), 0.5f);

    processNext (false);
    expectInputTimes (falling, "dry path fading out");
    processNext (false);
    expectStartsFromSilence ("processed path fading in");
}

TEST_P (HostBypassTest, HostSeesLatencyOnlyWhileTheProcessedPathSounds)
{
    const auto& product = GetParam();

    // Kestrum's lookahead is not a host parameter: it reaches the plug-in
    // through its state, as a restored project or preset would set it.
    auto expectedLatency = 0;

    if (product.hasSidechain)
    {
        auto state = plugin->getProductStateXml();
        ASSERT_NE (state, nullptr);
        state->setAttribute ("Lookahead", 1.0);
        ASSERT_TRUE (plugin->setStateXml (*state));
        expectedLatency = 4800; // the full 100 ms at 48 kHz
    }

    auto latencyAfterNextBlock = [this] (bool bypassed)
    {
        processNext (bypassed);

        // The plug-in tells the host from its own message thread: give a
        // loaded machine time to deliver it.
        for (int wait = 0; wait < 100
                           && plugin->getInstance().getLatencySamples()
                                  != CvVst3Introspection::readLatencySamples (plugin->getInstance());
             ++wait)
            CvHostedPlugin::pumpMessages (20);

        EXPECT_EQ (plugin->getInstance().getLatencySamples(),
                   CvVst3Introspection::readLatencySamples (plugin->getInstance()))
            << "the host was not told of a latency change";
        return CvVst3Introspection::readLatencySamples (plugin->getInstance());
    };

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (latencyAfterNextBlock (false), expectedLatency) << "processing";

    EXPECT_EQ (latencyAfterNextBlock (true), expectedLatency) << "processed path fading out";
    EXPECT_EQ (latencyAfterNextBlock (true), 0) << "dry path fading in";
    EXPECT_EQ (latencyAfterNextBlock (true), 0) << "bypassed";
    EXPECT_EQ (latencyAfterNextBlock (false), 0) << "dry path fading out";
    EXPECT_EQ (latencyAfterNextBlock (false), expectedLatency) << "processed path fading in";
    EXPECT_EQ (latencyAfterNextBlock (false), expectedLatency) << "processing again";
}

CV_INSTANTIATE_FOR_PRODUCTS (HostBypassTest);
