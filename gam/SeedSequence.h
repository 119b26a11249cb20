#pragma once

#include <cstdint>

namespace gam
{

    /**
    The process-wide sequence that seeds random generators. It starts from
    the wall-clock time in whole seconds (as a 32-bit value) when first used;
    every draw advances it by s = s * 1664525 + 1013904223 (modulo 2^32) and
    returns the new s, so objects made within the same second still get
    different seeds. Safe to draw from any thread, lock-free.
*/
    class SeedSequence
    {
    public:
        SeedSequence() = delete;

        static constexpr uint32_t multiplier = 1664525u;
        static constexpr uint32_t increment = 1013904223u;

        /** Advances the sequence once and returns the new value. */
        static uint32_t next() noexcept;
    };

} // namespace gam
