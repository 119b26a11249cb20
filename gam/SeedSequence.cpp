/*
 * Hands out seeds from one atomic state shared by all threads.
 */
#include "gam/SeedSequence.h"

#include <atomic>
#include <ctime>

namespace gam
{

    namespace
    {
        std::atomic<uint32_t>& getState() noexcept
        {
            static std::atomic<uint32_t> state { (uint32_t) std::time (nullptr) };
            return state;
        }
    }

    uint32_t SeedSequence::next() noexcept
    {
        auto& state = getState();
        auto found = state.load (std::memory_order_relaxed);
        uint32_t advanced;

        do
        {
            // A failed exchange reloads found with the current state, so the step is recomputed
            // from there and no two callers take the same one.
            advanced = found * multiplier + increment;
        }
        while (! state.compare_exchange_weak (found, advanced, std::memory_order_relaxed));

        return advanced;
    }

} // namespace gam
