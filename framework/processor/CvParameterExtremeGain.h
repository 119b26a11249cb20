#pragma once

#include "framework/processor/CvParameter.h"

// A linear gain from silence to 8x with unity at the middle, shown in dB at
// 6 dB per doubling.
class CvParameterExtremeGain : public CvParameter
{
public:
    CvParameterExtremeGain (const juce::String& id, const juce::String& xmlName, float defaultNormalised);

    juce::String getText (float normalisedValue, int maximumStringLength) const override;
};
