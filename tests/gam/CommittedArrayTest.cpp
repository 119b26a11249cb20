#include "gam/CommittedArray.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <vector>

#if JUCE_LINUX
 #include <sys/resource.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX
    long minorFaults()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    }

    // A child that leaves at once, as one started to run another program does.
    void forkAChild()
    {
        const auto child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
            _exit (0);

        int status = 0;
        waitpid (child, &status, 0);
    }

    // Writes one value into every page and counts the faults that takes.
    long faultsWritingEveryPage (float* values, size_t count)
    {
        const auto before = minorFaults();

        for (size_t i = 0; i < count; i += 1024)
            values[i] = 1.0f;

        return minorFaults() - before;
    }
#endif
}

TEST (CommittedArrayTest, HoldsTheValuesItWasGivenAndRefillsInPlace)
{
    gam::CommittedArray<double> values (1000, 0.5);
    ASSERT_EQ (values.size(), 1000u);
    EXPECT_EQ (values[0], 0.5);
    EXPECT_EQ (values[999], 0.5);

    const auto* const memory = values.data();
    values.assign (1000, 0.0);
    EXPECT_EQ (values.data(), memory) << "the same size keeps its memory";
    EXPECT_EQ (values[500], 0.0);

    values.assign (10, 2.0);
    EXPECT_EQ (values.size(), 10u);
    EXPECT_EQ (values[9], 2.0);

    auto moved = std::move (values);
    EXPECT_EQ (moved.size(), 10u);
    EXPECT_TRUE (values.empty());
}

// The audio thread writes these buffers long after they were made: no write
// may be the first one to a page, neither after allocation nor after the
// process has started a child (which would leave ordinary memory copy-on-write).
TEST (CommittedArrayTest, EveryPageIsWritableWithoutAFaultEvenAfterAFork)
{
#if ! JUCE_LINUX
    GTEST_SKIP() << "counts page faults through getrusage (RUSAGE_THREAD)";
#else
    constexpr size_t count = 1 << 20; // 4 MiB of floats

    gam::CommittedArray<float> committed (count);
    EXPECT_EQ (faultsWritingEveryPage (committed.data(), count), 0) << "right after allocation";

    // Ordinary memory, written through before the fork as a prepared buffer
    // would be: shows that the fork is seen at all.
    std::vector<float> ordinary (count, 0.0f);
    faultsWritingEveryPage (ordinary.data(), count);

    forkAChild();

    EXPECT_EQ (faultsWritingEveryPage (committed.data(), count), 0) << "after a fork";
    EXPECT_GT (faultsWritingEveryPage (ordinary.data(), count), 0) << "ordinary memory after a fork";
#endif
}
