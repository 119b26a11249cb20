#include "gam/CommittedArray.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <new>

#if JUCE_LINUX
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace gam
{

    namespace
    {
        // Small enough for every page size in use, so one write per stride
        // reaches every page.
        constexpr std::size_t writeStride = 4096;

        // Volatile, so that no compiler drops a store of zero into memory it
        // might take to be zero already.
        void writeEveryPage (void* memory, std::size_t bytes) noexcept
        {
            auto* const start = static_cast<volatile unsigned char*> (memory);

            for (std::size_t offset = 0; offset < bytes; offset += writeStride)
                start[offset] = 0;

            start[bytes - 1] = 0;
        }

#if JUCE_LINUX
        std::size_t wholePages (std::size_t bytes) noexcept
        {
            static const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);
            return (bytes + pageSize - 1) / pageSize * pageSize;
        }
#endif
    }

    void* CommittedMemory::allocate (std::size_t bytes)
    {
        if (bytes == 0)
            return nullptr;

#if JUCE_LINUX
        // A mapping of its own, so that no other allocation shares its pages
        // and what a fork does to them concerns this memory only.
        const auto size = wholePages (bytes);
        auto* const memory = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (memory == MAP_FAILED)
            throw std::bad_alloc();

 #ifdef MADV_WIPEONFORK
        // Kernels before 4.14 refuse it; the memory is sound all the same.
        madvise (memory, size, MADV_WIPEONFORK);
 #endif

        writeEveryPage (memory, size);
        return memory;
#else
        auto* const memory = ::operator new (bytes);
        std::memset (memory, 0, bytes);
        writeEveryPage (memory, bytes);
        return memory;
#endif
    }

    void CommittedMemory::release (void* memory, std::size_t bytes) noexcept
    {
        if (memory == nullptr)
            return;

#if JUCE_LINUX
        munmap (memory, wholePages (bytes));
#else
        juce::ignoreUnused (bytes);
        ::operator delete (memory);
#endif
    }

} // namespace gam
