// No page fault on the audio thread inside processBlock, with both products
// in one process as a host chains them.
//
// Memory the audio thread writes must be the process's own, writable pages
// when the audio thread first writes them. Loading a plug-in starts a child
// process (JUCE does, on Linux, when it sets up its windowing), and a fork
// leaves every page of the process copy-on-write: the product loaded and
// prepared first would then fault once on every page of its delay lines as
// it writes them through, costing several times its usual work for as long
// as that takes. The settings write every line end to end: Kestrum's longest
// lookahead, Pendrel's longest free delay at 90 % feedback, over 11 s of
// noise (its lines hold just under 11 s). The first block is left out: a
// host's first call may touch its own things for the first time, and so may
// the objects themselves once after a fork.

#include "tests/host/CvHostTestProducts.h"
#include "tools/hosting/CvMemoryCounters.h"
#include "tools/hosting/CvTestSignal.h"

#include <atomic>
#include <thread>

namespace
{
    const CvHostTestProduct& kestrum()
    {
        return getHostTestProducts()[0];
    }

    const CvHostTestProduct& pendrel()
    {
        return getHostTestProducts()[1];
    }

    struct FaultCase
    {
        const char* name;
        const CvHostTestProduct* first; // loaded and prepared first, and first in the chain
        const CvHostTestProduct* second;
        double sampleRate;
    };

    std::ostream& operator<< (std::ostream& stream, const FaultCase& c)
    {
        return stream << c.name;
    }

    class HostPageFaultTest : public testing::TestWithParam<FaultCase>
    {
    };

    // Kestrum's lookahead is no host parameter: a project sets it through the
    // product's state. The longest is 100 ms.
    void setUpKestrum (CvHostedPlugin& plugin)
    {
        auto state = plugin.getProductStateXml();
        ASSERT_NE (state, nullptr);
        state->setAttribute ("Lookahead", 1.0);
        ASSERT_TRUE (plugin.setStateXml (*state));
        CvHostedPlugin::pumpMessages (20);
    }

    // The longest free delay, so that every sample of the line is written.
    void setUpPendrel (CvHostedPlugin& plugin)
    {
        for (const auto& [name, value] :
             { std::pair { "Tempo Sync", 0.0f }, std::pair { "Delay Time", 1.0f }, std::pair { "Feedback", 0.9f } })
        {
            const auto index = plugin.findParameter (name);
            ASSERT_GE (index, 0) << name;
            ASSERT_TRUE (plugin.setParameter (index, value));
        }
    }
}

TEST_P (HostPageFaultTest, TheAudioThreadTakesNoPageFaultInEitherProduct)
{
#if ! JUCE_LINUX
    GTEST_SKIP() << "counts the audio thread's page faults through getrusage (RUSAGE_THREAD)";
#elif CORVANE_SANITIZED
    GTEST_SKIP() << "a sanitizer's runtime takes pages of its own (shadow memory, larger stack frames)";
#else
    const auto& c = GetParam();
    constexpr int blockSize = 512;

    const CvHostTestProduct* products[] { c.first, c.second };
    std::unique_ptr<CvHostedPlugin> plugins[2];

    for (int p = 0; p < 2; ++p)
    {
        plugins[p] = loadHostTestProduct (*products[p], c.sampleRate, blockSize);
        ASSERT_NE (plugins[p], nullptr);

        if (products[p] == &kestrum())
            setUpKestrum (*plugins[p]);
        else
            setUpPendrel (*plugins[p]);

        CvHostedPlugin::ProcessSetup setup;
        setup.sampleRate = c.sampleRate;
        setup.blockSize = blockSize;
        ASSERT_TRUE (plugins[p]->prepare (setup)) << *products[p];
    }

    const auto numBlocks = (int) (11.0 * c.sampleRate) / blockSize;
    const auto noise = CvTestSignal::noise (-6.0, 3).generate (2, (int) c.sampleRate, c.sampleRate);
    long faults[2] {};
    std::atomic<bool> audioDone { false };

    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> blocks[2];
            int position = 0;

            for (int p = 0; p < 2; ++p)
                blocks[p].setSize (plugins[p]->getNumBufferChannels(), blockSize);

            for (int b = 0; b < numBlocks; ++b)
            {
                for (int p = 0; p < 2; ++p)
                {
                    fillFromSignal (*plugins[p], blocks[p], noise, position);

                    const auto before = CvMemoryCounters::getThreadMinorFaults();
                    plugins[p]->processBlock (blocks[p]);
                    const auto after = CvMemoryCounters::getThreadMinorFaults();

                    if (b > 0)
                        faults[p] += after - before;
                }

                position = (position + blockSize) % (noise.getNumSamples() - blockSize);
            }

            audioDone = true;
        });

    // Parameter changes and latency news reach the host through the message thread.
    while (! audioDone)
        CvHostedPlugin::pumpMessages (5);

    audioThread.join();

    for (int p = 0; p < 2; ++p)
    {
        RecordProperty (std::string (products[p]->label) + "MinorFaults", (int) faults[p]);
        EXPECT_EQ (faults[p], 0) << c << ": minor page faults in " << *products[p] << "'s processBlock over "
                                 << numBlocks - 1 << " blocks";
    }
#endif
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (LoadOrders, HostPageFaultTest, testing::Values (
    FaultCase { "PendrelThenKestrum48k", &pendrel(), &kestrum(), 48000.0 },
    FaultCase { "PendrelThenKestrum192k", &pendrel(), &kestrum(), 192000.0 },
    FaultCase { "KestrumThenPendrel48k", &kestrum(), &pendrel(), 48000.0 },
    FaultCase { "KestrumThenPendrel192k", &kestrum(), &pendrel(), 192000.0 }),
    [] (const testing::TestParamInfo<FaultCase>& paramInfo) { return std::string (paramInfo.param.name); });
// clang-format on
