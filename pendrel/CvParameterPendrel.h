#pragma once

#include "framework/processor/CvParameter.h"

// The "Delay Time" knob: a note division while tempo sync is on, else a time
// from 5 ms to 10 s.
class CvParameterPendrel : public CvParameter
{
public:
    CvParameterPendrel();

    juce::String getText (float normalisedValue, int maximumStringLength) const override;
};
