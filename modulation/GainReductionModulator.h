#pragma once

#include "modulation/InputFollowerModulator.h"

// "Gain Reduction" (product 1 only): the Input Follower listening to the
// product's current gain reduction, 0 to 1, without the input's factor 10.
// Its Sidechain button is hidden but still saved.
class GainReductionModulator : public InputFollowerModulator
{
public:
    GainReductionModulator (ModulationManager* manager, ModulationComponent* slot);

    juce::Image createIcon (juce::Colour colour) override;
    // The base shows every button when expanded; this one stays hidden.
    void setMinimized (bool shouldBeMinimized) override;

protected:
    Source getSource() const noexcept override { return Source::gainReduction; }
    float levelGain() const noexcept override { return 1.0f; }
    juce::String getTypeKey() const override { return "gainReduction"; }
};
