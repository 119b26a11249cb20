#pragma once

#include "tests/support/CvAllocationHooks.h"

#include <juce_core/juce_core.h>

#include <array>

// Counts heap allocations and releases made on the calling thread between its
// construction and stop() (or its destruction). Arm it around the code that
// must not allocate, on the thread that runs it:
//
//     CvAllocationGuard guard;
//     plugin.processBlock (buffer);
//     guard.stop();
//     EXPECT_EQ (guard.getNumAllocations(), 0u) << guard.describeCallers().joinIntoString ("\n");
//
// The test binary must link the corvane_allocation_hooks object library, which
// replaces the allocation functions. Reading the results allocates, so do it
// after stop().
class CvAllocationGuard
{
public:
    CvAllocationGuard() noexcept;
    ~CvAllocationGuard();

    void stop() noexcept;

    std::size_t getNumAllocations() const noexcept { return numAllocations; }
    std::size_t getNumDeallocations() const noexcept { return numDeallocations; }

    // Return addresses of the first allocations and releases seen (at most
    // 64 of each).
    // clang-format off
    int getNumCallers() const noexcept               { return numCallers; }
    void* getCaller (int index) const noexcept       { return callers[(size_t) index]; }
    int getNumReleaseCallers() const noexcept        { return numReleaseCallers; }
    // clang-format on
    void* getReleaseCaller (int index) const noexcept { return releaseCallers[(size_t) index]; }

    // One line per recorded allocating caller: module, function and offset.
    juce::StringArray describeCallers() const;

    // The file of the loaded module (executable or shared library) that
    // holds the code address.
    static juce::File getModuleFile (const void* codeAddress);

    // The demangled name of the function holding the code address: from the
    // dynamic symbols, else from the module's own symbol table through
    // addr2line (when binutils is installed); empty when neither knows it.
    static juce::String getFunctionName (const void* codeAddress);

    // "module function +offset".
    static juce::String describeAddress (const void* codeAddress);

private:
    CvAllocationThreadState* state;
    std::size_t allocationsAtStart, deallocationsAtStart;
    std::size_t numAllocations = 0, numDeallocations = 0;
    int callersAtStart, releaseCallersAtStart;
    int numCallers = 0, numReleaseCallers = 0;
    std::array<void*, CvAllocationThreadState::maxCallers> callers {}, releaseCallers {};
    bool armed = true;

    JUCE_DECLARE_NON_COPYABLE (CvAllocationGuard)
};
