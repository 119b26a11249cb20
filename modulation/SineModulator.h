#pragma once

#include "modulation/ModulatorLFO.h"

#include <cmath>

// "Sine LFO": a smooth cubic stand-in for a raised cosine, cheap enough to
// run per sample for a whole rack.
class SineModulator : public ModulatorLFO
{
public:
    SineModulator (ModulationManager* manager, ModulationComponent* slot);

    juce::Image createIcon (juce::Colour colour) override;
    float getUnipolarSample() override;
    float getBipolarSample() override;
    void getSamples (float* samples, int count, bool asBipolar) override;
    bool shapesFromPhaseAlone() const noexcept override { return true; }
    juce::String getTypeKey() const override { return "sine"; }

    // The shapes of one phase, without advancing anything.
    static float unipolarAt (uint32_t phase) noexcept
    {
        const float x = signedUnit (phase);
        return (3.0f - 2.0f * std::abs (x)) * x * x;
    }

    static float bipolarAt (uint32_t phase) noexcept
    {
        const float x = signedUnit (phase);
        return ((6.0f - 4.0f * std::abs (x)) * x * x - 1.0f) * 0.5f;
    }
};
