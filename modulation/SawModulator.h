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
    juce::String getTypeKey() const override { return "saw"; }
    void updateControlRate() override;

    // The line at a phase for a turning point (the shape modifier), -1..1.
    static float lineAt (uint32_t phase, uint32_t turningPoint) noexcept;
    // The shape modifier a SHAPE value gives.
    static uint32_t modifierFor (float shape) noexcept;

private:
    std::unique_ptr<ModulationSlider> shapeSlider;
};
