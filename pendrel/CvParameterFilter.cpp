/*
 * Maps the cut-off knob to hertz and words its text by the filter mode the processor last stored.
 */
#include "pendrel/CvParameterFilter.h"

#include "pendrel/PendrelCurves.h"

CvParameterFilter::CvParameterFilter (const juce::String& parameterName, const juce::String& key,
                                      float defaultNormalised)
    : CvParameter (parameterName)
{
    shortName = key;
    xmlName = key;
    unit = "Hz";
    toReal = pendrelCutoffCurve;
    toNormalised = pendrelCutoffCurveInverse;
    defaultValue = defaultNormalised;
    setNormalisedValue (defaultNormalised, true);
    setScaledValue (static_cast<float> (mapToReal (defaultNormalised)), false);
    randomMin = 0.1f;
    randomMax = 0.9f;
}

juce::String CvParameterFilter::getText (float normalised, int) const
{
    // Relaxed order is enough: the mode is a lone value that guards no other data.
    const int mode = filterMode.load (std::memory_order_relaxed);

    // Each mode has its own open end, the top for low-pass and the bottom for high-pass; band-pass
    // shows a frequency throughout.
    if ((mode == lowPass && normalised > 0.999f) || (mode == highPass && normalised < 0.001f))
        return "OFF";

    return formatFrequency (static_cast<float> (mapToReal (normalised)));
}
