/*
 * Turns frequency, Q and type into five filter coefficients. The setters recompute them at once;
 * after a rate change the next process call does, on finding that coefficientRate differs. The
 * filter state stays as it is throughout.
 */
#include "gam/Biquad.h"

#include <algorithm>
#include <cmath>

namespace gam
{

    Biquad::Biquad (double frequency, double q, Type responseType)
        : frequencyHz (frequency),
          resonance (q),
          type (responseType)
    {
        updateCoefficients();
        observeDomain();
    }

    Biquad::~Biquad()
    {
        stopObservingDomain();
    }

    void Biquad::setResonance (double q) noexcept
    {
        resonance = q;
        updateCoefficients();
    }

    void Biquad::setType (Type responseType) noexcept
    {
        type = responseType;
        updateCoefficients();
    }

    void Biquad::set (double frequency, double q, Type responseType) noexcept
    {
        frequencyHz = frequency;
        resonance = q;
        type = responseType;
        updateCoefficients();
    }

    void Biquad::updateCoefficients() noexcept
    {
        constexpr double twoPi = 6.283185307179586476925;
        constexpr double minimumQ = 1.0e-6;

        coefficientRate = getDomainRate();
        auto w = twoPi * frequencyHz / coefficientRate;

        // At 48000 the two limits are about 0.76 and 23911 Hz.
        if (! (w > minAngularFrequency)) // also catches not-a-number
            w = minAngularFrequency;

        w = std::min (w, maxAngularFrequency);

        const auto cosW = std::cos (w);
        const auto sinW = std::sin (w);
        // The floor on Q keeps alpha finite and positive when Q is zero or negative.
        const auto alpha = sinW / (2.0 * std::max (resonance, minimumQ));

        double n0, n1, n2;

        // clang-format off
        switch (type)
        {
            case highPass:   n0 = (1.0 + cosW) * 0.5; n1 = -(1.0 + cosW); n2 = n0; break;
            case bandPass:   n0 = sinW * 0.5;         n1 = 0.0;           n2 = -n0; break;
            case bandReject: n0 = 1.0;                n1 = -2.0 * cosW;   n2 = 1.0; break;
            // A number without an enumerator, such as 3, gives low pass.
            case lowPass:
            default:         n0 = (1.0 - cosW) * 0.5; n1 = 1.0 - cosW;    n2 = n0; break;
        }
        // clang-format on

        const auto scale = 1.0 / (1.0 + alpha);
        // Dividing by 1 + alpha lets step take the leading feedback coefficient as 1. At a quarter
        // of the rate, low pass with Q 0.5 has alpha 1, b0 0.25, b1 0.5, a2 0.
        b0 = n0 * scale;
        b1 = n1 * scale;
        b2 = n2 * scale;
        a1 = -2.0 * cosW * scale;
        a2 = (1.0 - alpha) * scale;
    }

} // namespace gam
