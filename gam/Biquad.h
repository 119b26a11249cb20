#pragma once

#include "gam/DomainObserver.h"

#include <cmath>

namespace gam
{

    /**
    A second-order section with the audio-EQ-cookbook coefficients, run in
    direct form II. Frequency, Q and type may change on every sample; the
    coefficients follow the shared sample rate.
*/
    class Biquad final : public DomainObserver
    {
    public:
        /** Response types; the numbers are used as they are by callers. */
        enum Type
        {
            lowPass = 0,
            highPass = 1,
            bandPass = 2, // constant skirt gain: the peak gain is Q
            bandReject = 4
        };

        /** Highest angular frequency (radians per sample) the coefficients use. */
        static constexpr double maxAngularFrequency = 3.13;

        /** Lowest angular frequency: keeps the poles off the unit circle. */
        static constexpr double minAngularFrequency = 1.0e-4;

        explicit Biquad (double frequencyHz = 1000.0, double q = 0.707, Type type = lowPass);
        ~Biquad() override;

        void setFrequency (double newFrequencyHz) noexcept
        {
            // Smoothed cut-offs arrive every sample but mostly stand still; the
            // coefficients depend on nothing else that could have changed meanwhile.
            if (newFrequencyHz == frequencyHz && getDomainRate() == coefficientRate)
                return;

            frequencyHz = newFrequencyHz;
            updateCoefficients();
        }
        void setResonance (double q) noexcept;
        void setType (Type type) noexcept;
        void setType (int typeIndex) noexcept { setType ((Type) typeIndex); }
        void set (double frequencyHz, double q, Type type) noexcept;

        double getFrequency() const noexcept { return frequencyHz; }
        double getResonance() const noexcept { return resonance; }
        Type getType() const noexcept { return type; }

        struct Coefficients
        {
            double b0, b1, b2, a1, a2;
        };

        /** One sample: w = x - a1 d1 - a2 d2; y = b0 w + b1 d1 + b2 d2. */
        double process (double x) noexcept
        {
            // Another instance's preparation may change the shared rate on its
            // own thread; the five coefficients are only ever rewritten here.
            if (getDomainRate() != coefficientRate)
                updateCoefficients();

            return processAsSet (x);
        }

        /** process with the coefficients as they stand, for callers that have
        checked the rate for a whole run of samples themselves.
    */
        double processAsSet (double x) noexcept { return step (getCoefficients(), x, d1, d2); }

        /** The recursion on a state the caller holds, so that a loop can keep it
        in registers and hand it back with setState.
    */
        static double step (const Coefficients& c, double x, double& d1, double& d2) noexcept
        {
            auto w = x - c.a1 * d1 - c.a2 * d2;

            // A decaying state would otherwise end in denormals on silence
            // (anything within 1e-30 of 0; one comparison keeps the recursion short).
            if (std::abs (w) < 1.0e-30)
                w = 0.0;

            const auto y = c.b0 * w + c.b1 * d1 + c.b2 * d2;
            d2 = d1;
            d1 = w;
            return y;
        }

        Coefficients getCoefficients() const noexcept { return { b0, b1, b2, a1, a2 }; }

        float process (float x) noexcept { return (float) process ((double) x); }

        /** Clears the two state values. */
        void reset() noexcept { d1 = d2 = 0.0; }

        /** The two state values, for code that runs the same recursion itself
        over a stretch of samples and hands the state back.
    */
        double getState1() const noexcept { return d1; }
        double getState2() const noexcept { return d2; }
        void setState (double state1, double state2) noexcept
        {
            d1 = state1;
            d2 = state2;
        }

        double getB0() const noexcept { return b0; }
        double getB1() const noexcept { return b1; }
        double getB2() const noexcept { return b2; }
        double getA1() const noexcept { return a1; }
        double getA2() const noexcept { return a2; }
        /** The rate the present coefficients were computed for. */
        double getCoefficientRate() const noexcept { return coefficientRate; }

    private:
        void updateCoefficients() noexcept;

        double frequencyHz, resonance;
        Type type;
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double d1 = 0.0, d2 = 0.0;
        double coefficientRate = 0.0;
    };

} // namespace gam
