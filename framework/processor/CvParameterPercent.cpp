#include "framework/processor/CvParameterPercent.h"

#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvNumberText.h"

CvParameterPercent::CvParameterPercent (const juce::String& id, float defaultNormalised, const juce::String& xml)
    : CvParameter (id, defaultNormalised, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "%", xml)
{
    shortName = xmlName;
}

juce::String CvParameterPercent::getText (float normalised, int) const
{
    // The top of the knob reads as a round figure rather than "99.9%".
    if (normalised > 0.999f)
        return "100%";

    return CvNumberText::fixed (100.0 * normalised, 1) + "%";
}
