/*
 * Words the main delay knob as a note division or a time, whichever the owner's tempo sync
 * selects.
 */
#include "pendrel/CvParameterPendrel.h"

#include "framework/processor/CvMappingCurves.h"
#include "pendrel/PendrelDelayTimes.h"
#include "pendrel/PendrelTexts.h"

CvParameterPendrel::CvParameterPendrel()
    : CvParameter ("Delay Time")
{
    shortName = "DelayT";
    xmlName = "Delay";
    // The scaled value stays the bare knob position, which the processor clamps to 0 to 1 and
    // gives to the channels as their main value.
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

    return PendrelTexts::getTimeText (PendrelDelayTimes::limitSeconds (PendrelDelayTimes::getFreeSeconds (normalised)));
}
