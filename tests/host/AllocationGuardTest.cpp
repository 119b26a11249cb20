// The allocation guard the real-time checks rely on: it must see allocations
// of every kind on its own thread, and only there.

#if CORVANE_ALLOCATION_HOOKS
 #include "tests/support/CvAllocationGuard.h"
#endif

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Kept out of the optimiser's sight so that new/delete pairs are not elided.
    void* volatile sink = nullptr;
}

TEST (AllocationGuardTest, CountsEveryKindOfAllocationOnItsThread)
{
#if ! CORVANE_ALLOCATION_HOOKS
    GTEST_SKIP() << "needs the allocation hooks, which a sanitizer build goes without";
#else
    struct Case
    {
        const char* what;
        std::function<void()> allocate;
    };

    // clang-format off
    const Case cases[] {
        { "operator new",   [] { auto* p = new int (3); sink = p; delete p; } },
        { "operator new[]", [] { auto* p = new char[100]; sink = p; delete[] p; } },
        { "malloc",         [] { sink = std::malloc (64); std::free (sink); } },
        { "calloc",         [] { sink = std::calloc (8, 8); std::free (sink); } },
        { "realloc",        [] { sink = std::realloc (nullptr, 32); std::free (sink); } },
        { "aligned new",    [] { struct alignas (64) Wide { char bytes[64]; }; auto* p = new Wide(); sink = p; delete p; } },
        { "juce::String",   [] { juce::String text ("a string too long for any small-string buffer of its own"); sink = &text; } },
    };
    // clang-format on

    for (const auto& testCase : cases)
    {
        CvAllocationGuard guard;
        testCase.allocate();
        guard.stop();
        EXPECT_EQ (guard.getNumAllocations(), 1u) << testCase.what;
        EXPECT_EQ (guard.getNumDeallocations(), 1u) << testCase.what;
        ASSERT_EQ (guard.getNumCallers(), 1) << testCase.what;
        EXPECT_TRUE (CvAllocationGuard::getModuleFile (guard.getCaller (0)).exists()) << testCase.what;
    }
#endif
}

TEST (AllocationGuardTest, IgnoresOtherThreadsAndCountsOnlyWhileArmed)
{
#if ! CORVANE_ALLOCATION_HOOKS
    GTEST_SKIP() << "needs the allocation hooks, which a sanitizer build goes without";
#else
    // Starting a thread allocates on the starting thread (the first start in
    // a process more than later ones), so compare two thread starts after a
    // first one: the started thread's own allocation must not be counted.
    std::thread ([] {}).join();

    CvAllocationGuard idleStart;
    std::thread ([] {}).join();
    idleStart.stop();

    CvAllocationGuard allocatingStart;
    std::thread (
        []
        {
            auto* p = new int (1);
            sink = p;
            delete p;
        })
        .join();
    allocatingStart.stop();

    EXPECT_EQ (allocatingStart.getNumAllocations(), idleStart.getNumAllocations());

    // Nothing is counted once stopped.
    auto* p = new int (2);
    sink = p;
    delete p;
    EXPECT_EQ (allocatingStart.getNumAllocations(), idleStart.getNumAllocations());
#endif
}
