#pragma once

#include "framework/processor/CvParameter.h"

// Pendrel's input and output gain, 0x to 4x, shown as a factor ("1.0x").
class CvDrubecGainParam : public CvParameter
{
public:
    // name is the ID and host name; shortNameAndKey is both the short name and
    // the state key.
    CvDrubecGainParam (const juce::String& name, const juce::String& shortNameAndKey, float defaultNormalised);

    juce::String getText (float normalisedValue, int maximumStringLength) const override;
};
