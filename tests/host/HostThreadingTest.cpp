// A host automates parameters from its own threads while the audio thread
// runs, and saves the project (asks for the state and for parameter texts) on
// the message thread at the same time; it restores racks of tempo-synced
// modulators while the tempo it reports changes. Run under ThreadSanitizer,
// these are the tests that find what two threads share unguarded.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"
#include "tools/hosting/CvTestSignal.h"

#include <atomic>
#include <thread>

namespace
{
    class HostThreadingTest : public testing::TestWithParam<CvHostTestProduct>
    {
    };
}

TEST_P (HostThreadingTest, ParameterChangesFromOtherThreadsWhileProcessing)
{
    auto plugin = loadPreparedHostTestProduct (GetParam(), 48000.0, 128);
    ASSERT_NE (plugin, nullptr);

    const auto input = CvTestSignal::noise (-6.0, 4).generate (2, 48000, 48000.0);
    auto* bypass = plugin->getInstance().getBypassParameter();
    const auto numParameters = plugin->getNumParameters();

    std::atomic<bool> audioDone { false };
    std::atomic<int> numBlocks { 0 };
    juce::String firstProblem;

    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), 128);

            for (int i = 0; i < 1500; ++i)
            {
                fillFromSignal (*plugin, block, input, (i * 128) % (48000 - 128));
                plugin->processBlock (block, i % 500 > 490); // an occasional bypass as well
                ++numBlocks;

                const auto problem = CvSignalChecks::findBadSamples (block);

                if (problem.isNotEmpty() && firstProblem.isEmpty())
                    firstProblem = "block " + juce::String (i) + ": " + problem;
            }

            audioDone = true;
        });

    auto automate = [&] (int seed)
    {
        juce::Random random (seed);

        while (! audioDone)
        {
            auto* parameter = plugin->getParameter (random.nextInt (numParameters));

            if (parameter != bypass)
                parameter->setValueNotifyingHost (random.nextFloat());

            std::this_thread::yield();
        }
    };

    std::thread automationThread (automate, 1);
    std::thread secondAutomationThread (automate, 2);

    // The message thread saves and reads texts meanwhile, and must keep
    // delivering messages: other threads may wait on it.
    int numStates = 0, numStatesWithoutProductElement = 0;
    juce::Random random (3);

    while (! audioDone)
    {
        CvHostedPlugin::pumpMessages (5);

        if (plugin->getProductStateXml() == nullptr)
            ++numStatesWithoutProductElement;

        ++numStates;

        auto* parameter = plugin->getParameter (random.nextInt (numParameters));
        EXPECT_TRUE (parameter->getText (parameter->getValue(), 1024).isNotEmpty());
    }

    audioThread.join();
    automationThread.join();
    secondAutomationThread.join();
    CvHostedPlugin::pumpMessages (20);

    EXPECT_EQ (numBlocks.load(), 1500);
    EXPECT_EQ (firstProblem, "");
    EXPECT_GT (numStates, 0);
    EXPECT_EQ (numStatesWithoutProductElement, 0) << "of " << numStates << " states saved while processing";

    for (int i = 0; i < numParameters; ++i)
    {
        const auto value = plugin->getParameter (i)->getValue();
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << plugin->getParameter (i)->getName (1024) << " is " << value;
    }

    // The instance is still whole: state reads back and audio still flows.
    const auto state = plugin->getState();
    plugin->setState (state);
    CvHostedPlugin::pumpMessages (20);
    const auto output = plugin->render (CvTestSignal::noise (-6.0).generate (2, 4800, 48000.0));
    EXPECT_EQ (CvSignalChecks::findBadSamples (output), "");
}

TEST_P (HostThreadingTest, TempoSyncedRacksRestoredWhileTheHostTempoChanges)
{
    auto plugin = loadPreparedHostTestProduct (GetParam(), 48000.0, 128);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (applyHostTestRack (*plugin, *makeTempoSyncedSineRack (0.675, 0.625)));

    const auto input = CvTestSignal::noise (-6.0, 4).generate (2, 48000, 48000.0);
    std::atomic<bool> restoring { true };
    std::atomic<int> numBlocks { 0 };
    juce::String firstProblem;

    // The audio thread reads the tempo each block, as it changes during a
    // ritardando; the message thread meanwhile rebuilds the rack, whose synced
    // rates are worked out from that tempo.
    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), 128);

            for (int i = 0; restoring || i < 200; ++i)
            {
                plugin->getPlayHead().setTempo (60.0 + (i % 97));
                fillFromSignal (*plugin, block, input, (i * 128) % (48000 - 128));
                plugin->processBlock (block, false);
                ++numBlocks;

                const auto problem = CvSignalChecks::findBadSamples (block);

                if (problem.isNotEmpty() && firstProblem.isEmpty())
                    firstProblem = "block " + juce::String (i) + ": " + problem;
            }
        });

    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (applyHostTestRack (*plugin, *makeTempoSyncedSineRack (0.5 + 0.04 * i, 0.625))) << "rack " << i;

    restoring = false;
    audioThread.join();
    CvHostedPlugin::pumpMessages (20);

    EXPECT_GE (numBlocks.load(), 200);
    EXPECT_EQ (firstProblem, "");
}

CV_INSTANTIATE_FOR_PRODUCTS (HostThreadingTest);
