#pragma once

#include "modulation/ModulatorLFO.h"

// "Saw/Tri LFO": a rising then falling line whose turning point SHAPE sets,
// from ramp through triangle to saw.
class SawModulator : public ModulatorLFO
{
public:
    SawModulator (ModulationManager* manager, ModulationComponent* slot);
    ~SawModulator() override;

    juce::Image createIcon (juce::Colour colour) override;
    float getUnipolarSample() override;
    float getBipolarSample() override;
    void getSamples (float* samples, int count, bool asBipolar) override;
    bool shapesFromPhaseAlone() const noexcept override { return true; }
    juce::String getTypeKey() const override { return "saw"; }
    void updateControlRate() override;

    // The line at a phase for a turning point (the shape modifier), -1..1.
    static float lineAt (uint32_t phase, uint32_t turningPoint) noexcept;
    // The shapes of one phase, without advancing anything.
    static float unipolarAt (uint32_t phase, uint32_t turningPoint) noexcept
    {
        return lineAt (phase, turningPoint) * 0.5f + 0.5f;
    }
    static float bipolarAt (uint32_t phase, uint32_t turningPoint) noexcept
    {
        return lineAt (phase, turningPoint) * 0.5f;
    }
    // The shape modifier a SHAPE value gives.
    static uint32_t modifierFor (float shape) noexcept;

private:
    std::unique_ptr<ModulationSlider> shapeSlider;
};
