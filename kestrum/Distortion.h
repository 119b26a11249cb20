#pragma once

#include "framework/dsp/SampleRate.h"

/**
    Base of the gain stages: an input gain and an output gain, each glided by
    a one-pole smoother that leaves 1 % of a change after 100 samples
    (whatever the rate).
*/
class Distortion : public SampleRate::Observer
{
public:
    struct GainSmoother
    {
        double target = 1.0;
        double current = 1.0;

        /** Jumps to the target once within 1e-6 of it. */
        void step (double coefficient) noexcept
        {
            const auto distance = current - target;
            current = (distance < 1.0e-6 && distance > -1.0e-6) ? target : target + distance * coefficient;
        }
    };

    Distortion();
    ~Distortion() override;

    void stepGainSmoothers() noexcept
    {
        inputGain.step (gainCoefficient);
        outputGain.step (gainCoefficient);
    }

    GainSmoother inputGain, outputGain;
    const double gainCoefficient;
};
