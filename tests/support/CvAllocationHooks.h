#pragma once

#include <cstddef>

// What the replaced allocation functions record for one thread. Only the
// allocation hooks object library (corvane_allocation_hooks) defines the
// accessor: a test binary that uses CvAllocationGuard without it fails to link
// on corvaneAllocationThreadState instead of silently counting nothing.
struct CvAllocationThreadState
{
    static constexpr int maxCallers = 64;

    int armedDepth;
    std::size_t numAllocations;
    std::size_t numDeallocations;
    int numCallers;
    void* callers[maxCallers];
    int numReleaseCallers;
    void* releaseCallers[maxCallers];
};

extern "C" CvAllocationThreadState* corvaneAllocationThreadState() noexcept;
