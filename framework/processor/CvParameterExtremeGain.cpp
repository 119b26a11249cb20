/*
 * Pairs the extremeGain curves with a decibel text, so the stored value is a linear gain and only
 * the text is logarithmic.
 */
#include "framework/processor/CvParameterExtremeGain.h"

#include "framework/processor/CvMappingCurves.h"

#include <cmath>

CvParameterExtremeGain::CvParameterExtremeGain (const juce::String& id, const juce::String& xml,
                                                float defaultNormalised)
    : CvParameter (id, defaultNormalised, CvMappingCurves::extremeGainToReal, CvMappingCurves::extremeGainToNormalised,
                   "dB", xml)
{
    shortName = xmlName;
    randomMin = 0.25f;
    randomMax = 0.8f;
}

juce::String CvParameterExtremeGain::getText (float normalised, int) const
{
    const auto gain = static_cast<float> (mapToReal (normalised));

    // The logarithm of zero is minus infinity, so silence gets its text before the conversion.
    if (gain <= 0.0f)
        return "-inf dB";

    // 6 dB per doubling: 6 log2 g = (6 / log10 2) log10 g.
    const auto decibels = static_cast<float> (19.9315685693 * std::log10 (gain));
    // A gain of 2 comes to about 6 dB here, 8 to about 18 dB.
    return formatDecibels (decibels) + " dB";
}
