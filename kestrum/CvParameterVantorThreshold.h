#pragma once

#include "framework/processor/CvParameter.h"

// The compressor threshold, -80 dB to 0 dB.
class CvParameterVantorThreshold : public CvParameter
{
public:
    CvParameterVantorThreshold();

    juce::String getText (float normalisedValue, int maximumStringLength) const override;
};
