#pragma once

#include "gam/DomainObserver.h"

#include <cstdint>

namespace gam
{

    /**
    A 32-bit phase accumulator: 2^32 phase units per cycle, advanced by an
    increment of round32 (frequency * 2^32 / rate) per sample. The increment
    follows the shared sample rate.
*/
    class Accum final : public DomainObserver
    {
    public:
        /** startPhase is a fraction of a cycle (0.5 starts half-way). */
        explicit Accum (float frequencyHz = 0.0f, double startPhase = 0.0);
        ~Accum() override;

        /** Stores the frequency and recomputes the increment. */
        void setFrequency (float frequencyHz) noexcept;
        float getFrequency() const noexcept { return frequencyHz; }

        /** Sets the phase as a fraction of a cycle, wrapped. */
        void setPhase (double cycleFraction) noexcept;
        void setPhaseUnits (uint32_t newPhase) noexcept { phase = newPhase; }
        uint32_t getPhaseUnits() const noexcept { return phase; }

        /** The phase as a fraction of a cycle, computed in double and rounded
        to float.
    */
        float getPhaseFraction() const noexcept;

        uint32_t getIncrement() const noexcept { return increment; }
        void setIncrement (uint32_t newIncrement) noexcept { increment = newIncrement; }

        /** 2^32 / the rate the increment was computed for. */
        double getHzToIncrement() const noexcept { return hzToIncrement; }

        /** Returns the phase as found, then advances it by one increment. */
        uint32_t advance() noexcept
        {
            const auto found = phase;
            phase += increment;
            return found;
        }

        /** Advances one sample; true when the phase wrapped, seen as its top bit
        falling from 1 to 0.
    */
        bool cycle() noexcept { return cycle (phase, increment); }

        /** The same on a phase the caller holds (a loop keeps it in a local). */
        static bool cycle (uint32_t& phaseUnits, uint32_t phaseIncrement) noexcept
        {
            const auto found = phaseUnits;
            phaseUnits += phaseIncrement;
            return (found & ~phaseUnits & 0x80000000u) != 0;
        }

    protected:
        void onDomainChange (double newSampleRate) override;

    private:
        float frequencyHz = 0.0f;
        double hzToIncrement;
        uint32_t phase = 0;
        uint32_t increment = 0;
    };

} // namespace gam
