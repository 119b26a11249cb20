#pragma once

#include "modulation/ModulatorLFO.h"

// "Square LFO": high for the part of each cycle that WIDTH sets, 1 % to 99 %.
class SquareModulator : public ModulatorLFO
{
public:
    SquareModulator (ModulationManager* manager, ModulationComponent* slot);
    ~SquareModulator() override;

    juce::Image createIcon (juce::Colour colour) override;
    float getUnipolarSample() override;
    float getBipolarSample() override;
    void getSamples (float* samples, int count, bool asBipolar) override;
    bool shapesFromPhaseAlone() const noexcept override { return true; }
    juce::String getTypeKey() const override { return "square"; }
    void updateControlRate() override;

    // The end of the high part of the cycle for a WIDTH value.
    static uint32_t thresholdFor (float width) noexcept;
    // The shapes of one phase, without advancing anything.
    static float unipolarAt (uint32_t phase, uint32_t threshold) noexcept { return phase < threshold ? 1.0f : 0.0f; }
    static float bipolarAt (uint32_t phase, uint32_t threshold) noexcept { return phase < threshold ? 0.5f : -0.5f; }

private:
    std::unique_ptr<ModulationSlider> widthSlider;
};
