#include "pendrel/CvParameterPendrel.h"

#include "framework/processor/CvMappingCurves.h"
#include "pendrel/PendrelTexts.h"

CvParameterPendrel::CvParameterPendrel()
    : CvParameter ("Delay Time")
{
    shortName = "DelayT";
    xmlName = "Delay";
    toReal = CvMappingCurves::passThrough;
    toNormalised = CvMappingCurves::passThrough;
    defaultValue = 0.5f;
    setNormalisedValue (defaultValue, true);
    setScaledValue (defaultValue, false);
}

juce::String CvParameterPendrel::getText (float normalised, int) const
{
    if (PendrelTexts::isTempoSyncOn (owner))
        return PendrelTexts::getDelayDivisionText (owner, normalised);

    const float seconds = normalised * normalised * normalised * 10.0f + 0.005f;
    return PendrelTexts::getTimeText (juce::jlimit (0.005f, 10.0f, seconds));
}
