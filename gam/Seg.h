#pragma once

#include "gam/DomainObserver.h"

namespace gam
{

    /**
    A linear segment from a start value to an end value. Its phase runs from 0
    by frequency / rate per sample and the output holds the end value once the
    phase has reached 1. The increment follows the shared sample rate.
*/
    class Seg final : public DomainObserver
    {
    public:
        explicit Seg (double lengthSeconds = 0.5, float startValue = 0.0f, float endValue = 1.0f, float phase = 0.0f);
        ~Seg() override;

        /** Returns the value at the present phase, then advances the phase. */
        float next() noexcept
        {
            if (phase >= 1.0f)
                return endValue;

            const auto p = phase;
            phase = p + increment;
            return startValue + (endValue - startValue) * p;
        }

        /** Length of the whole segment; recomputes the increment. A length of 0
        or less makes a segment that is over after its first sample.
    */
        void setLength (double seconds) noexcept;
        void setFrequency (double hz) noexcept;

        /** Starts a new segment between the given values at phase 0. */
        void reset (float newStartValue, float newEndValue) noexcept;

        /** The present value: the start-to-end line at min (phase, 1). */
        float getValue() const noexcept;
        bool isDone() const noexcept { return phase >= 1.0f; }

        float getPhase() const noexcept { return phase; }
        void setPhase (float newPhase) noexcept { phase = newPhase; }
        float getIncrement() const noexcept { return increment; }
        float getStartValue() const noexcept { return startValue; }
        float getEndValue() const noexcept { return endValue; }

    protected:
        void onDomainChange (double newSampleRate) override;

    private:
        void updateIncrement() noexcept;

        double frequencyHz;
        bool instant = false;
        float phase;
        float increment = 0.0f;
        float startValue, endValue;
    };

} // namespace gam
