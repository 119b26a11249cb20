#pragma once

#include "framework/processor/CvParameter.h"

// One knob for a low-pass (left half) and a high-pass (right half) filter,
// off at the middle. The text has two lines: the frequency, then "HP" or "LP".
class CvParameterFilterBipolar : public CvParameter
{
public:
    CvParameterFilterBipolar (const juce::String& id, const juce::String& xmlName, float defaultNormalised);

    juce::String getText (float normalisedValue, int maximumStringLength) const override;

    // A typed frequency keeps the filter on the side it is on; from the off
    // position it selects the high-pass.
    float getValueForText (const juce::String& text) const override;
};
