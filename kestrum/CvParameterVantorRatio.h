#pragma once

#include "framework/processor/CvParameter.h"

// The compression ratio, 1 to 100, shown without a unit.
class CvParameterVantorRatio : public CvParameter
{
public:
    CvParameterVantorRatio();

    juce::String getText (float normalisedValue, int maximumStringLength) const override;
};
