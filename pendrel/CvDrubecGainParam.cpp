/*
 * Turns a knob position into a gain factor through a pair of Pendrel curves and prints that
 * factor.
 */
#include "pendrel/CvDrubecGainParam.h"

#include "framework/processor/CvNumberText.h"
#include "pendrel/PendrelCurves.h"

CvDrubecGainParam::CvDrubecGainParam (const juce::String& parameterName, const juce::String& shortNameAndKey,
                                      float defaultNormalised)
    : CvParameter (parameterName)
{
    shortName = shortNameAndKey;
    xmlName = shortNameAndKey;
    toReal = drubecGainCurve;
    toNormalised = drubecGainCurveInverse;
    defaultValue = defaultNormalised;
    setNormalisedValue (defaultNormalised, true);
    // The scaled value holds the gain itself, not the knob position: the processor multiplies
    // samples by it.
    setScaledValue (static_cast<float> (mapToReal (defaultNormalised)), false);
    randomMin = 0.25f;
    randomMax = 0.6f;
}

juce::String CvDrubecGainParam::getText (float normalised, int) const
{
    // Small gains need the second decimal to be told apart.
    const double gain = drubecGainCurve (normalised);
    // A gain of 0.04 reads "0.04x"; from 0.1 up one decimal is kept, as in "1.0x".
    return CvNumberText::fixed (gain, gain < 0.1 ? 2 : 1) + "x";
}
