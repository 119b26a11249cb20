/*
 * Words the right delay knob as a signed offset or as a plain delay, in note divisions or in time,
 * by the owner's spread mode and tempo sync.
 */
#include "pendrel/CvParameterMirrowSpread.h"

#include "framework/processor/CvMappingCurves.h"
#include "pendrel/PendrelDelayTimes.h"
#include "pendrel/PendrelTexts.h"

#include <cmath>

namespace
{
    // Must match the position of "Offset" among the processor's "Spread Mode" items.
    constexpr int offsetSpreadMode = 1;
}

CvParameterMirrowSpread::CvParameterMirrowSpread()
    : CvParameter ("Delay R Time")
{
    shortName = "DelayRT";
    xmlName = "DelayTimeR";
    toReal = CvMappingCurves::passThrough;
    toNormalised = CvMappingCurves::passThrough;
    defaultValue = 0.5f;
    setNormalisedValue (defaultValue, true);
    setScaledValue (defaultValue, false);
}

juce::String CvParameterMirrowSpread::getText (float normalised, int) const
{
    const bool offsetMode = PendrelTexts::getSpreadMode (owner) == offsetSpreadMode;

    if (offsetMode && normalised == 0.5f)
        return "NONE";

    // In Offset mode 0.25 becomes -0.5 and 0.75 becomes +0.5: both share the text for magnitude
    // 0.5 and differ only in the sign added at the end. In the other modes the position is used as
    // it stands.
    const float value = offsetMode ? static_cast<float> (2.0 * normalised - 1.0) : normalised;
    const float magnitude = std::abs (value);
    juce::String text;

    if (PendrelTexts::isTempoSyncOn (owner))
    {
        text = PendrelTexts::getDelayDivisionText (owner, magnitude);
    }
    else
    {
        // As its own delay the right channel never goes below the 5 ms floor;
        // as an offset it may be arbitrarily small.
        const float seconds = offsetMode
                                  ? PendrelDelayTimes::getOffsetSeconds (magnitude)
                                  : PendrelDelayTimes::limitSeconds (PendrelDelayTimes::getFreeSeconds (magnitude));

        text = PendrelTexts::getTimeText (juce::jmin (PendrelDelayTimes::maximumSeconds, seconds));
    }

    // With positions from 0 to 1, only an offset from the lower half of the knob can be negative.
    if (value < 0.0f)
        return "-" + text;

    if (offsetMode && value > 0.0f)
        return "+" + text;

    return text;
}
