#pragma once

#include "framework/processor/CvParameter.h"

// The "Delay R Time" knob. In Offset spread mode it is a signed offset from
// the left delay ("NONE" at the middle); otherwise the right channel's own
// delay time.
class CvParameterMirrowSpread : public CvParameter
{
public:
    CvParameterMirrowSpread();

    juce::String getText (float normalisedValue, int maximumStringLength) const override;
};
