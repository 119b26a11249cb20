/*
 * Maps the knob through the step-count curves and prints the mapped count without a unit.
 */
#include "framework/processor/CvParameterModulationStepSequencerLength.h"

#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvNumberText.h"

CvParameterModulationStepSequencerLength::CvParameterModulationStepSequencerLength (const juce::String& id,
                                                                                    float defaultNormalised)
    : CvParameter (id, defaultNormalised, CvMappingCurves::stepCountToReal, CvMappingCurves::stepCountToNormalised, {},
                   id)
{
    // The id is also the XML name and the short name, so changing it changes all three.
    shortName = id;
}

juce::String CvParameterModulationStepSequencerLength::getText (float normalised, int) const
{
    return CvNumberText::plain (mapToReal (normalised));
}
