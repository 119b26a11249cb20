/*
 * The knob position is itself the amount, with no curve between; derived classes such as
 * CvParameterDryWet inherit the text.
 */
#pragma once

#include "framework/processor/CvParameter.h"

// A 0..1 amount shown as a percentage ("50.0%", "100%").
class CvParameterPercent : public CvParameter
{
public:
    CvParameterPercent (const juce::String& id, float defaultNormalised, const juce::String& xmlName);

    juce::String getText (float normalisedValue, int maximumStringLength) const override;
};
