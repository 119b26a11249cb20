#pragma once

#include "modulation/Modulator.h"

// "Macro Control": a hand-operated source whose value is its AMP knob, so one
// knob, itself linkable to a host automation slot, moves every target it is
// cabled to.
class MetaModulator : public Modulator
{
public:
    MetaModulator (ModulationManager* manager, ModulationComponent* slot);

    juce::Image createIcon (juce::Colour colour) override;
    float getNextValue (const ModulationContext* context) override;
    void getNextValues (const ModulationContext* contexts, int count, float* values) override;
    void writeState (juce::XmlElement& element) override;
};
