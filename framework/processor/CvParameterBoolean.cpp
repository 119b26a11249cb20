/*
 * Gives a two-state parameter its texts and lets modulation override the stored state, since
 * getScaledValue calls toScaledValue only when the modulation sum is not zero.
 */
#include "framework/processor/CvParameterBoolean.h"

#include "framework/processor/CvMappingCurves.h"

CvParameterBoolean::CvParameterBoolean (const juce::String& id, float defaultNormalised, const juce::String& kindWord,
                                        const juce::String& xml)
    : CvParameter (id, defaultNormalised, CvMappingCurves::switchToReal, CvMappingCurves::switchToNormalised, {}, xml),
      kind (kindWord)
{
    shortName = xmlName;
    numSteps = 2;

    if (kind == "active")
    {
        offText = "Inactive";
        onText = "Active";
    }
    else if (kind == "true")
    {
        offText = "False";
        onText = "True";
    }
    else if (kind == "on")
    {
        offText = "Off";
        onText = "On";
    }
    else
    {
        offText = "Disabled";
        onText = "Enabled";
    }
}

juce::String CvParameterBoolean::getText (float normalised, int) const
{
    return mapToReal (normalised) < 0.00001 ? offText : onText;
}

float CvParameterBoolean::toScaledValue (float normalised) const
{
    // The direction of the change decides, not its size: stored 0 with a sum of 0.2 gives 1,
    // stored 1 with -0.1 gives 0.
    const float stored = getNormalisedValue();

    if (normalised > stored)
        return 1.0f;

    if (normalised < stored)
        return 0.0f;

    // Reached when limiting swallowed the sum, as with stored 1 plus 0.5.
    return static_cast<float> (CvMappingCurves::nearest (normalised));
}
