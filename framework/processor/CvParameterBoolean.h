#pragma once

#include "framework/processor/CvParameter.h"

// An on/off switch. Its two texts come from a kind word ("enabled", "active",
// "true", "on"); any other word reads "Disabled" and "Enabled".
class CvParameterBoolean : public CvParameter
{
public:
    CvParameterBoolean (const juce::String& id, float defaultNormalised, const juce::String& kind,
                        const juce::String& xmlName);

    juce::String getText (float normalisedValue, int maximumStringLength) const override;

    // A host shows a switch and automates only its two states.
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::StringArray getAllValueStrings() const override { return { offText, onText }; }

    // While modulated, a positive sum switches on and a negative one off for as
    // long as it lasts, whatever the stored state.
    float toScaledValue (float normalised) const override;

    juce::String offText;
    juce::String onText;
    juce::String kind;
};
