// Opening and closing instances the way hosts do: the first open of a module
// in a process, repeated opens, two instances side by side, and instances
// that are closed without ever being prepared or given audio.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"
#include "tools/hosting/CvTestSignal.h"

namespace
{
    // Takes the product given as test parameter through load, prepare, process, release and close
    // in several orders, and checks the audio after each path with findBadSamples. The fixture
    // holds no state: each test loads its own instances, and an instance closes when its pointer
    // is reset or leaves scope. Where a whole signal is rendered, processNoise supplies it from
    // the instance's own setup, so prepare has to come first.
    class HostLifecycleTest : public testing::TestWithParam<CvHostTestProduct>
    {
    };

    // The signal is a whole number of the plug-in's blocks: with a block size of 512, four blocks
    // make 2048 samples.
    juce::AudioBuffer<float> processNoise (CvHostedPlugin& plugin, int numBlocks)
    {
        const auto blockSize = plugin.getSetup().blockSize;
        const auto noise =
            CvTestSignal::noise (-12.0).generate (2, numBlocks * blockSize, plugin.getSetup().sampleRate);
        return plugin.render (noise);
    }
}

TEST_P (HostLifecycleTest, OpensAndClosesRepeatedlyWithAndWithoutAudio)
{
    // Alternate the ways an instance can end: unprepared (as hosts do while
    // scanning), prepared only, and after processing.
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto plugin = loadHostTestProduct (GetParam());
        ASSERT_NE (plugin, nullptr);

        // Rounds 0 and 3 close here unprepared, 1 and 4 after prepare, 2 and 5 after eight blocks,
        // so each ending occurs twice and is followed by a fresh load at least once.
        if (round % 3 == 0)
            continue;

        CvHostedPlugin::ProcessSetup setup;
        ASSERT_TRUE (plugin->prepare (setup));

        if (round % 3 == 2)
        {
            const auto output = processNoise (*plugin, 8);
            EXPECT_EQ (CvSignalChecks::findBadSamples (output), "");
        }

        // Pending messages are delivered while the instance still exists; it closes at the end of
        // this loop body.
        CvHostedPlugin::pumpMessages (5);
    }
}

TEST_P (HostLifecycleTest, TwoInstancesRunSideBySideAndCloseInEitherOrder)
{
    for (const auto closeFirstOneFirst : { true, false })
    {
        SCOPED_TRACE (closeFirstOneFirst ? "first opened closes first" : "last opened closes first");
        auto first = loadPreparedHostTestProduct (GetParam());
        auto second = loadPreparedHostTestProduct (GetParam());
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);

        // Interleaved blocks: instances must share nothing that one block
        // of the other could disturb.
        const auto noise = CvTestSignal::noise (-12.0).generate (2, 512 * 16, 48000.0);
        // Each instance needs its own buffer, because processBlock replaces the input with the
        // output in place.
        juce::AudioBuffer<float> firstBlock (first->getNumBufferChannels(), 512);
        juce::AudioBuffer<float> secondBlock (second->getNumBufferChannels(), 512);

        for (int start = 0; start < noise.getNumSamples(); start += 512)
        {
            fillFromSignal (*first, firstBlock, noise, start);
            fillFromSignal (*second, secondBlock, noise, start);
            first->processBlock (firstBlock);
            second->processBlock (secondBlock);
            ASSERT_EQ (CvSignalChecks::findBadSamples (firstBlock), "") << "block at " << start;

            // The comparison is exact, without a tolerance, because both instances start fresh and
            // get the same blocks in the same order. It also extends the check of firstBlock to
            // the main outputs of the second instance.
            for (int channel = 0; channel < first->getNumMainOutputChannels(); ++channel)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (firstBlock.getSample (channel, i), secondBlock.getSample (channel, i))
                        << "two fresh instances given the same input differ at channel " << channel << " sample "
                        << start + i;
        }

        if (closeFirstOneFirst)
            first.reset();
        else
            second.reset();

        // Bound only after the reset, to the instance that is still held; it carries on from its
        // sixteenth block without a new prepare.
        auto& survivor = closeFirstOneFirst ? *second : *first;
        const auto afterClose = processNoise (survivor, 4);
        EXPECT_EQ (CvSignalChecks::findBadSamples (afterClose), "") << "the remaining instance after the other closed";
    }
}

TEST_P (HostLifecycleTest, SurvivesPrepareReleaseCyclesAtChangingRates)
{
    auto plugin = loadHostTestProduct (GetParam());
    ASSERT_NE (plugin, nullptr);

    // One instance goes through all four rates. The repeated 48000 covers a new prepare at an
    // unchanged rate.
    for (const auto sampleRate : { 44100.0, 96000.0, 48000.0, 48000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string (sampleRate));
        CvHostedPlugin::ProcessSetup setup;
        setup.sampleRate = sampleRate;
        ASSERT_TRUE (plugin->prepare (setup));
        const auto output = processNoise (*plugin, 4);
        EXPECT_EQ (CvSignalChecks::findBadSamples (output), "");
        plugin->release();
    }

    // Preparing twice without a release in between, as some hosts do.
    CvHostedPlugin::ProcessSetup setup;
    ASSERT_TRUE (plugin->prepare (setup));
    // These calls go straight to the JUCE instance instead of through prepare, so the block below
    // is sized by hand to the same 256 samples.
    plugin->getInstance().prepareToPlay (44100.0, 256);
    plugin->getInstance().prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), 256);
    block.clear();
    plugin->processBlock (block);
    EXPECT_EQ (CvSignalChecks::findBadSamples (block), "");
}

CV_INSTANTIATE_FOR_PRODUCTS (HostLifecycleTest);
