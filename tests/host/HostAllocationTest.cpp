// No heap allocation (or release) on the audio thread inside processBlock.
//
// The guard is armed around the host's processBlock call on a dedicated audio
// thread, so it sees JUCE's VST3 hosting code (in this executable), JUCE's
// VST3 client code (compiled into the plug-in module) and the plug-in's own
// processing. Each allocation and release is attributed by the function and
// module of its caller:
//   - the plug-in's own code: must be none;
//   - shared libraries (C++ runtime, libc), called by anyone: must be none;
//   - JUCE's VST3 client wrapper compiled into the plug-in: must be none too
//     (the build gives it a copy of the one header that copied a channel
//     mapping per block);
//   - JUCE's VST3 hosting in this executable: the host's business; reported.
// The plug-in is warmed up first (processing, bypass both ways, parameter
// changes), because hosts accept a one-off allocation when something is
// first used.

#include "tests/host/CvHostTestProducts.h"
#if CORVANE_ALLOCATION_HOOKS
 #include "tests/support/CvAllocationGuard.h"
#endif
#include "tests/support/CvSignalChecks.h"
#include "tools/hosting/CvTestSignal.h"
#include "tools/hosting/CvVst3Introspection.h"

#include <atomic>
#include <thread>

namespace
{
    class HostAllocationTest : public testing::TestWithParam<CvHostTestProduct>
    {
    };

    struct RecordedCall
    {
        int block;
        bool isRelease;
        void* caller;
    };
}

TEST_P (HostAllocationTest, ProcessBlockDoesNotAllocateOnTheAudioThread)
{
#if ! CORVANE_ALLOCATION_HOOKS
    GTEST_SKIP() << "needs the allocation hooks, which a sanitizer build goes without";
#else
    auto plugin = loadPreparedHostTestProduct (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    const auto pluginModule = CvVst3Introspection::findModuleBinary (plugin->getBundle());
    ASSERT_TRUE (pluginModule.existsAsFile());

    const auto input = CvTestSignal::noise (-6.0, 8).generate (2, 48000 * 2, 48000.0);
    auto* bypass = plugin->getInstance().getBypassParameter();
    const auto numParameters = plugin->getNumParameters();
    constexpr int numWarmUpBlocks = 120, numCheckedBlocks = 600;

    std::vector<RecordedCall> calls;
    calls.reserve (100000);
    int numUnrecorded = 0;
    juce::String firstProblem;
    std::atomic<bool> audioDone { false };

    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), 512);
            juce::Random random (17);
            const int blockSizes[] { 512, 17, 1, 300, 512, 64 };
            int position = 0;

            auto runBlock = [&] (int index, bool checked)
            {
                const auto numSamples = blockSizes[index % 6];
                block.setSize (block.getNumChannels(), numSamples, false, false, true);
                fillFromSignal (*plugin, block, input, position);
                position = (position + numSamples) % (input.getNumSamples() - 512);

                // Automation arrives between blocks, as host-side work.
                if (index % 3 == 0)
                {
                    auto* parameter = plugin->getParameter (random.nextInt (numParameters));

                    if (parameter != bypass)
                        parameter->setValue (random.nextFloat());
                }

                const auto bypassed = (index / 7) % 4 == 3; // on for 7 blocks now and then

                if (! checked)
                {
                    plugin->processBlock (block, bypassed);
                    return;
                }

                CvAllocationGuard guard;
                plugin->processBlock (block, bypassed);
                guard.stop();

                for (int i = 0; i < guard.getNumCallers(); ++i)
                    calls.push_back ({ index, false, guard.getCaller (i) });

                for (int i = 0; i < guard.getNumReleaseCallers(); ++i)
                    calls.push_back ({ index, true, guard.getReleaseCaller (i) });

                numUnrecorded += (int) (guard.getNumAllocations() + guard.getNumDeallocations()) - guard.getNumCallers()
                                 - guard.getNumReleaseCallers();

                const auto problem = CvSignalChecks::findBadSamples (block);

                if (problem.isNotEmpty() && firstProblem.isEmpty())
                    firstProblem = "block " + juce::String (index) + ": " + problem;
            };

            for (int i = 0; i < numWarmUpBlocks; ++i)
                runBlock (i, false);

            for (int i = 0; i < numCheckedBlocks; ++i)
                runBlock (numWarmUpBlocks + i, true);

            audioDone = true;
        });

    // The message thread keeps going meanwhile: JUCE delivers parameter
    // changes and latency notifications there.
    while (! audioDone)
        CvHostedPlugin::pumpMessages (5);

    audioThread.join();
    CvHostedPlugin::pumpMessages (20);

    EXPECT_EQ (firstProblem, "");
    EXPECT_EQ (numUnrecorded, 0) << "allocations beyond what the guard records per block";

    juce::StringArray productCalls, libraryCalls, wrapperCalls;
    const auto hostModule = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    for (const auto& call : calls)
    {
        const auto module = CvAllocationGuard::getModuleFile (call.caller);
        const auto line = "block " + juce::String (call.block) + (call.isRelease ? ", release by " : ", allocation by ")
                          + CvAllocationGuard::describeAddress (call.caller);

        if (module.getFileName() == pluginModule.getFileName())
            productCalls.add (line);
        else if (module == hostModule)
            wrapperCalls.add (line);
        else
            libraryCalls.add (line);
    }

    auto firstLines = [] (const juce::StringArray& lines)
    { return juce::StringArray (lines.begin(), juce::jmin (lines.size(), 20)).joinIntoString ("\n"); };

    EXPECT_EQ (productCalls.size(), 0) << "by the plug-in's own code:\n" << firstLines (productCalls);
    EXPECT_EQ (libraryCalls.size(), 0) << "by shared libraries:\n" << firstLines (libraryCalls);

    if (! wrapperCalls.isEmpty())
    {
        std::cout << "note: JUCE's VST3 hosting code allocated or released " << wrapperCalls.size() << " times in "
                  << numCheckedBlocks << " blocks, e.g.\n"
                  << firstLines (juce::StringArray (wrapperCalls.begin(), 4)) << std::endl;
        RecordProperty ("juceWrapperAllocationsAndReleases", wrapperCalls.size());
    }
#endif
}

CV_INSTANTIATE_FOR_PRODUCTS (HostAllocationTest);
