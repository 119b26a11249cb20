// Replacement allocation functions for test binaries that check real-time
// safety. They count every allocation and release on the calling thread while
// a CvAllocationGuard is armed there, and keep the return address of the
// first few so a test can say who allocated.
//
// Both operator new/delete and the C allocation functions are replaced: JUCE's
// HeapBlock and many plug-ins call malloc directly. The replacements live in
// the test executable, which exports them, so they also serve the plug-in
// modules a test loads at run time. Everything is forwarded to glibc's own
// allocator through its __libc_ entry points, so blocks may be freed by either
// family.
//
// This file is built as an object library and never into a static library: a
// replaced operator new in an archive is only linked when something happens
// to pull its object file in.

#include "tests/support/CvAllocationHooks.h"

#include <cerrno>
#include <new>

extern "C"
{
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void* __libc_memalign (std::size_t, std::size_t) noexcept;
    void* __libc_valloc (std::size_t) noexcept;
    void* __libc_pvalloc (std::size_t) noexcept;
    void __libc_free (void*) noexcept;
}

namespace
{
    // Zero-initialised and trivially destructible, so the thread-local needs
    // no constructor call (and no allocation) on first use.
    thread_local CvAllocationThreadState threadState;

    inline void noteAllocation (void* caller) noexcept
    {
        auto& state = threadState;

        if (state.armedDepth <= 0)
            return;

        ++state.numAllocations;

        if (state.numCallers < CvAllocationThreadState::maxCallers)
            state.callers[state.numCallers++] = caller;
    }

    inline void noteDeallocation (void* pointer, void* caller) noexcept
    {
        auto& state = threadState;

        if (pointer == nullptr || state.armedDepth <= 0)
            return;

        ++state.numDeallocations;

        if (state.numReleaseCallers < CvAllocationThreadState::maxCallers)
            state.releaseCallers[state.numReleaseCallers++] = caller;
    }

    void* allocateOrThrow (std::size_t size, void* caller)
    {
        noteAllocation (caller);

        for (;;)
        {
            if (auto* pointer = __libc_malloc (size == 0 ? 1 : size))
                return pointer;

            if (auto handler = std::get_new_handler())
                handler();
            else
                throw std::bad_alloc();
        }
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment, void* caller)
    {
        noteAllocation (caller);

        for (;;)
        {
            if (auto* pointer = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
                return pointer;

            if (auto handler = std::get_new_handler())
                handler();
            else
                throw std::bad_alloc();
        }
    }

    void* allocateOrNull (std::size_t size, void* caller) noexcept
    {
        try
        {
            return allocateOrThrow (size, caller);
        }
        catch (...)
        {
            return nullptr;
        }
    }

    void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment, void* caller) noexcept
    {
        try
        {
            return allocateAlignedOrThrow (size, alignment, caller);
        }
        catch (...)
        {
            return nullptr;
        }
    }

    void release (void* pointer, void* caller) noexcept
    {
        noteDeallocation (pointer, caller);
        __libc_free (pointer);
    }
}

extern "C" CvAllocationThreadState* corvaneAllocationThreadState() noexcept
{
    return &threadState;
}

#define CV_CALLER __builtin_return_address (0)

//==============================================================================
extern "C" void* malloc (std::size_t size) noexcept
{
    noteAllocation (CV_CALLER);
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation (CV_CALLER);
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, std::size_t size) noexcept
{
    if (size == 0 && pointer != nullptr)
        noteDeallocation (pointer, CV_CALLER);
    else
        noteAllocation (CV_CALLER);

    return __libc_realloc (pointer, size);
}

extern "C" void free (void* pointer) noexcept
{
    release (pointer, CV_CALLER);
}

extern "C" void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation (CV_CALLER);
    return __libc_memalign (alignment, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation (CV_CALLER);
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    noteAllocation (CV_CALLER);
    auto* pointer = __libc_memalign (alignment, size);

    if (pointer == nullptr)
        return ENOMEM;

    *result = pointer;
    return 0;
}

extern "C" void* valloc (std::size_t size) noexcept
{
    noteAllocation (CV_CALLER);
    return __libc_valloc (size);
}

extern "C" void* pvalloc (std::size_t size) noexcept
{
    noteAllocation (CV_CALLER);
    return __libc_pvalloc (size);
}

//==============================================================================
// clang-format off
void* operator new (std::size_t size)                                              { return allocateOrThrow (size, CV_CALLER); }
void* operator new[] (std::size_t size)                                            { return allocateOrThrow (size, CV_CALLER); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept              { return allocateOrNull (size, CV_CALLER); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept            { return allocateOrNull (size, CV_CALLER); }
void* operator new (std::size_t size, std::align_val_t alignment)                  { return allocateAlignedOrThrow (size, alignment, CV_CALLER); }
void* operator new[] (std::size_t size, std::align_val_t alignment)                { return allocateAlignedOrThrow (size, alignment, CV_CALLER); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept   { return allocateAlignedOrNull (size, alignment, CV_CALLER); }
// clang-format on
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull (size, alignment, CV_CALLER);
}

// clang-format off
void operator delete (void* pointer) noexcept                                      { release (pointer, CV_CALLER); }
void operator delete[] (void* pointer) noexcept                                    { release (pointer, CV_CALLER); }
void operator delete (void* pointer, std::size_t) noexcept                         { release (pointer, CV_CALLER); }
void operator delete[] (void* pointer, std::size_t) noexcept                       { release (pointer, CV_CALLER); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept               { release (pointer, CV_CALLER); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept             { release (pointer, CV_CALLER); }
void operator delete (void* pointer, std::align_val_t) noexcept                    { release (pointer, CV_CALLER); }
void operator delete[] (void* pointer, std::align_val_t) noexcept                  { release (pointer, CV_CALLER); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept       { release (pointer, CV_CALLER); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept     { release (pointer, CV_CALLER); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept   { release (pointer, CV_CALLER); }
// clang-format on
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (pointer, CV_CALLER);
}
