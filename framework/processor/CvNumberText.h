#pragma once

#include <juce_core/juce_core.h>

// The one place where numbers become text. Every parameter text and every
// number in the saved state goes through here so that the rounding and the
// decimal point never depend on the JUCE version or the user's locale.
struct CvNumberText
{
    // Fixed notation with exactly numDecimals decimals, rounded half away from
    // zero on the magnitude (0.25 -> "0.3", -0.25 -> "-0.3"). A negative value
    // keeps its sign even when it rounds to zero. numDecimals <= 0 gives plain().
    static juce::String fixed (double value, int numDecimals);

    // A double without a decimal count: at most 6 significant digits, no
    // trailing zeros, a whole number without a point.
    static juce::String plain (double value);

    // A number for the saved state: 20 significant digits in the shortest
    // form of %.20g, always with '.' as the decimal point.
    static juce::String stateNumber (double value);
};
