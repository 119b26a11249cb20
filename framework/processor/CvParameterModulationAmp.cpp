/*
 * Gives a percent text and a scaled value, both taken from the bipolar curve.
 */
#include "framework/processor/CvParameterModulationAmp.h"

#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvNumberText.h"

CvParameterModulationAmp::CvParameterModulationAmp (float defaultNormalised)
    : CvParameter ("AMP", defaultNormalised, CvMappingCurves::bipolarToReal, CvMappingCurves::bipolarToNormalised, "%",
                   "AMP")
{
    shortName = xmlName;
}

// Must use the same curve as the constructor's first mapping, or the scaled value would disagree
// with the text.
float CvParameterModulationAmp::toScaledValue (float normalised) const
{
    return static_cast<float> (CvMappingCurves::bipolarToReal (normalised));
}

juce::String CvParameterModulationAmp::getText (float normalised, int) const
{
    return CvNumberText::fixed (100.0 * mapToReal (normalised), 1) + "%";
}
