#pragma once

#include "gam/DomainObserver.h"

#include <cmath>

namespace gam
{

    /**
    A DC blocker: d = x + b1 * state; y = d - state; state = d, with
    b1 = exp (-pi * width / rate) computed in double and kept as a float. The
    coefficient follows the shared sample rate.
*/
    class BlockDC final : public DomainObserver
    {
    public:
        explicit BlockDC (float widthHz = 35.0f);
        ~BlockDC() override;

        void setWidth (float widthHz) noexcept;
        float getWidth() const noexcept { return widthHz; }
        float getCoefficient() const noexcept { return b1; }
        float getState() const noexcept { return state; }

        float process (float x) noexcept { return process (x, b1, state); }

        /** One sample on a state the caller holds (a loop keeps it in a local). */
        static float process (float x, float coefficient, float& dcState) noexcept
        {
            auto d = x + coefficient * dcState;

            // The state decays towards 0 on silence; stop it short of denormals
            // (anything within 1e-30 of 0; one comparison of the magnitude).
            if (std::abs (d) < 1.0e-30f)
                d = 0.0f;

            const auto y = d - dcState;
            dcState = d;
            return y;
        }

        void setState (float newState) noexcept { state = newState; }
        void reset() noexcept { state = 0.0f; }

    protected:
        void onDomainChange (double newSampleRate) override;

    private:
        void updateCoefficient() noexcept;

        float widthHz;
        float b1 = 0.0f;
        float state = 0.0f;
    };

} // namespace gam
