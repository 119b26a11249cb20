/*
 * Shows one knob position as a cutoff with its filter side, and turns a typed cutoff back into a
 * position. Both directions use the bipolar filter curves. Since a frequency can exist on both
 * halves, the way back also depends on where the knob stands now.
 */
#include "framework/processor/CvParameterFilterBipolar.h"

#include "framework/processor/CvMappingCurves.h"

#include <cmath>

namespace
{
    // Positions nearer to 0.5 than this, about 0.499 to 0.501, read as "OFF".
    constexpr float offHalfWidth = 0.001f;
    constexpr double lowestHz = 20.0;
    constexpr double highestHighPassHz = 2000.0;
    constexpr double highestLowPassHz = 20000.0;
}

CvParameterFilterBipolar::CvParameterFilterBipolar (const juce::String& id, const juce::String& xml,
                                                    float defaultNormalised)
    : CvParameter (id, defaultNormalised, CvMappingCurves::bipolarFilterToReal,
                   CvMappingCurves::bipolarFilterToNormalised, "Hz", xml)
{
    xmlName = xml;
    shortName = xmlName;
    randomMin = 0.1f;
    randomMax = 0.9f;
}

juce::String CvParameterFilterBipolar::getText (float normalised, int) const
{
    if (std::abs (normalised - 0.5f) < offHalfWidth)
        return "OFF";

    return formatFrequencyShort (static_cast<float> (mapToReal (normalised))) + (normalised > 0.5f ? "\nHP" : "\nLP");
}

float CvParameterFilterBipolar::getValueForText (const juce::String& text) const
{
    float typedHz = 0.0f;

    // Text without a readable number returns the current position, so the knob stays put.
    if (! readTypedNumber (text, typedHz))
        return getNormalisedValue();

    const auto hz = static_cast<double> (typedHz);
    const bool onLowPassSide = getNormalisedValue() < 0.5f - offHalfWidth;

    // Typing 5000 works on this side, but from the high-pass side it exceeds 2000 and leaves the
    // knob unmoved.
    if (onLowPassSide && hz >= lowestHz && hz <= highestLowPassHz)
        return juce::jlimit (0.0f, 1.0f, static_cast<float> (CvMappingCurves::bipolarFilterLowPassToNormalised (hz)));

    if (hz >= lowestHz && hz <= highestHighPassHz)
        return juce::jlimit (0.0f, 1.0f, static_cast<float> (CvMappingCurves::bipolarFilterToNormalised (hz)));

    return getNormalisedValue();
}
