/*
 * Sets up the threshold parameter with its two mapping curves and writes its value as text in dB.
 */
#include "kestrum/CvParameterVantorThreshold.h"

#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvNumberText.h"

CvParameterVantorThreshold::CvParameterVantorThreshold()
    : CvParameter ("Threshold", 1.0f, CvMappingCurves::thresholdToReal, CvMappingCurves::thresholdToNormalised, {},
                   "Threshold")
{
    shortName = "Thresh";
    randomMin = 0.3f;
    randomMax = 1.0f;
}

juce::String CvParameterVantorThreshold::getText (float normalised, int) const
{
    // Only an exact 0 takes this text, before any mapping.
    if (normalised == 0.0f)
        return "-inf dB";

    // Decimals only where a tenth of a dB still matters.
    const double decibels = mapToReal (normalised);

    if (decibels > -10.0)
        return CvNumberText::fixed (decibels, 1) + " dB";

    // The cast cuts towards zero, so -10.9 reads "-10 dB".
    return juce::String (static_cast<int> (decibels)) + " dB";
}
