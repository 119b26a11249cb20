// The latency a host reads from a plug-in it has just activated is the one
// the plug-in keeps: a host asks for it before the first block, and a change
// reported at the first block makes many hosts restart the plug-in.

#include "tests/host/CvHostTestProducts.h"
#include "tools/hosting/CvVst3Introspection.h"

namespace
{
    class HostLatencyTest : public testing::TestWithParam<CvHostTestProduct>
    {
    };

    // Every latency change JUCE's host passes on to its own listeners.
    struct LatencyChanges : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                seen.push_back (processor->getLatencySamples());
        }

        std::vector<int> seen;
    };
}

TEST_P (HostLatencyTest, KnownOnceActivatedAndKeptThroughTheFirstBlocks)
{
    const auto& product = GetParam();

    struct Row
    {
        double sampleRate;
        float lookahead; // Kestrum's, as a restored project sets it
        int kestrumLatency;
    };

    const Row rows[] = {
        { 48000.0, 1.0f, 4800 }, { 44100.0, 0.5f, 1103 }, { 96000.0, 1.0f, 9600 }, { 48000.0, 0.0f, 0 }
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("lookahead " + std::to_string (row.lookahead) + " at " + std::to_string (row.sampleRate) + " Hz");
        auto plugin = loadHostTestProduct (product, row.sampleRate, 512);
        ASSERT_NE (plugin, nullptr);
        auto& instance = plugin->getInstance();
        const auto expected = product.hasSidechain ? row.kestrumLatency : 0;

        if (product.hasSidechain)
        {
            auto state = plugin->getProductStateXml();
            ASSERT_NE (state, nullptr);
            state->setAttribute ("Lookahead", row.lookahead);
            ASSERT_TRUE (plugin->setStateXml (*state));
            CvHostedPlugin::pumpMessages (20);
        }

        CvHostedPlugin::ProcessSetup setup;
        setup.sampleRate = row.sampleRate;
        ASSERT_TRUE (plugin->prepare (setup));

        EXPECT_EQ (CvVst3Introspection::readLatencySamples (instance), expected) << "asked right after activation";

        // JUCE's host reads the latency before it activates the plug-in, and
        // takes a new one from the plug-in's word during activation, which
        // arrives through the plug-in's message thread.
        for (int wait = 0; wait < 100 && instance.getLatencySamples() != expected; ++wait)
            CvHostedPlugin::pumpMessages (20);

        EXPECT_EQ (instance.getLatencySamples(), expected) << "the host was not told while the plug-in was activated";

        // From here on the host must hear of no change.
        LatencyChanges changes;
        instance.addListener (&changes);

        juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), 512);

        for (int i = 0; i < 4; ++i)
        {
            block.clear();
            plugin->processBlock (block);
            CvHostedPlugin::pumpMessages (20);
        }

        // The plug-in tells the host from its own message thread: give a
        // loaded machine time to deliver a late change.
        CvHostedPlugin::pumpMessages (200);
        instance.removeListener (&changes);

        EXPECT_TRUE (changes.seen.empty()) << "the host was told of a new latency, first " << changes.seen.front();
        EXPECT_EQ (CvVst3Introspection::readLatencySamples (instance), expected) << "after the first blocks";
    }
}

CV_INSTANTIATE_FOR_PRODUCTS (HostLatencyTest);
