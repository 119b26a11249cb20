/*
 * Sets up the ratio parameter with its two mapping curves and writes its value with fewer decimals
 * as it grows.
 */
#include "kestrum/CvParameterVantorRatio.h"

#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvNumberText.h"

CvParameterVantorRatio::CvParameterVantorRatio()
    : CvParameter ("Ratio", 0.0f, CvMappingCurves::ratioToReal, CvMappingCurves::ratioToNormalised, {}, "Ratio")
{
    randomMin = 0.0f;
    randomMax = 0.6f;
}

juce::String CvParameterVantorRatio::getText (float normalised, int) const
{
    const double ratio = mapToReal (normalised);

    if (ratio == 1.0)
        return "1";

    if (ratio < 10.0)
        return CvNumberText::fixed (ratio, 2);

    if (ratio < 100.0)
        return CvNumberText::fixed (ratio, 1);

    // The cast drops the fraction instead of rounding, which matters only for values above 100.
    return juce::String (static_cast<int> (ratio));
}
