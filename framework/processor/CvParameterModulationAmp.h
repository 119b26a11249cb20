#pragma once

#include "framework/processor/CvParameter.h"

// The modulation-amount knob of modulators and their outputs: -100 % to 100 %.
class CvParameterModulationAmp : public CvParameter
{
public:
    explicit CvParameterModulationAmp (float defaultNormalised);

    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    // The bipolar curve called directly: a modulated AMP or scale is mapped
    // on every pass.
    float toScaledValue (float normalised) const override;
};
