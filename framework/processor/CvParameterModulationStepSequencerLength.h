#pragma once

#include "framework/processor/CvParameter.h"

// A step count from 1 to 16 (the step sequencer's LENGTH and START knobs).
class CvParameterModulationStepSequencerLength : public CvParameter
{
public:
    CvParameterModulationStepSequencerLength (const juce::String& id, float defaultNormalised);

    juce::String getText (float normalisedValue, int maximumStringLength) const override;
};
