#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace gam
{

    /**
    Memory for what the audio thread writes (delay lines, transform buffers,
    runs of values): every page is written once when the memory is handed
    out, so the audio thread never pays for a first write. The allocation is
    opaque to the compiler, so no zero-initialisation can be folded into a
    lazily zeroed one.

    On Linux the pages also stay the process's own across a fork: a child
    gets zeros there instead of sharing them. Otherwise every fork (JUCE
    starts a child process when a plug-in opens its windowing, so a host
    loading one more plug-in does) would leave each page copy-on-write, and
    the audio thread would fault once on every page it writes afterwards.

    Allocating and releasing are for preparation and the message thread, never
    the audio thread.
*/
    namespace CommittedMemory
    {
        /** bytes of zeros, at least, in whole pages, every one written; null for
        0 bytes. Throws std::bad_alloc when there is no memory.
    */
        void* allocate (std::size_t bytes);

        /** Gives back what allocate returned for the same byte count. */
        void release (void* memory, std::size_t bytes) noexcept;
    }

    /**
    A fixed number of trivially copyable values in CommittedMemory: the
    storage of a buffer the audio thread writes, sized by its owner's
    preparation.
*/
    template <typename T>
    class CommittedArray
    {
        static_assert (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                       "plain values only: the memory is handed back without destroying them");

    public:
        CommittedArray() noexcept = default;
        explicit CommittedArray (std::size_t numItems, const T& value = T {}) { assign (numItems, value); }
        ~CommittedArray() { CommittedMemory::release (items, count * sizeof (T)); }

        CommittedArray (CommittedArray&& other) noexcept
            : items (std::exchange (other.items, nullptr)),
              count (std::exchange (other.count, 0))
        {
        }

        CommittedArray& operator= (CommittedArray&& other) noexcept
        {
            CommittedArray taken (std::move (other));
            swap (taken);
            return *this;
        }

        CommittedArray (const CommittedArray&) = delete;
        CommittedArray& operator= (const CommittedArray&) = delete;

        /** numItems copies of value. New memory only when the size changes
        (allocates: not for the audio thread); otherwise the same memory is
        filled again.
    */
        void assign (std::size_t numItems, const T& value)
        {
            if (numItems != count)
            {
                CommittedArray fresh;
                fresh.items = static_cast<T*> (CommittedMemory::allocate (numItems * sizeof (T)));
                fresh.count = numItems;
                std::uninitialized_fill_n (fresh.items, numItems, value);
                swap (fresh);
                return;
            }

            fill (value);
        }

        void fill (const T& value) noexcept { std::fill (begin(), end(), value); }

        void swap (CommittedArray& other) noexcept
        {
            std::swap (items, other.items);
            std::swap (count, other.count);
        }

        T* data() noexcept { return items; }
        const T* data() const noexcept { return items; }
        std::size_t size() const noexcept { return count; }
        bool empty() const noexcept { return count == 0; }

        T& operator[] (std::size_t index) noexcept { return items[index]; }
        const T& operator[] (std::size_t index) const noexcept { return items[index]; }

        T* begin() noexcept { return items; }
        T* end() noexcept { return items + count; }
        const T* begin() const noexcept { return items; }
        const T* end() const noexcept { return items + count; }

    private:
        T* items = nullptr;
        std::size_t count = 0;
    };

} // namespace gam
