/*
 * Turns doubles into text along two routes: fixed notation normally cuts its digits out of a
 * rounded integer, while everything else, including values too large or not finite, goes through a
 * string stream.
 */
#include "framework/processor/CvNumberText.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace
{
    juce::String streamDouble (double value, int precision, bool fixedNotation)
    {
        std::ostringstream stream;
        // A new stream takes the global locale, which a host may have changed; the classic one
        // writes '.' and no digit grouping.
        stream.imbue (std::locale::classic());

        if (fixedNotation)
            stream.setf (std::ios_base::fixed, std::ios_base::floatfield);

        stream.precision (precision);
        stream << value;
        return juce::String (stream.str());
    }
}

juce::String CvNumberText::fixed (double value, int numDecimals)
{
    if (numDecimals <= 0)
        return plain (value);

    // Above six decimals, or where the scaled magnitude no longer fits an
    // integer, the exact binary value decides; nothing we show gets there.
    const double scaled = std::round (std::abs (value) * std::pow (10.0, numDecimals));

    if (numDecimals > 6 || ! std::isfinite (scaled) || scaled >= 9.0e18)
        return streamDouble (value, numDecimals, true);

    // The padding guarantees a digit before the point: 0.05 with two decimals scales to 5, becomes
    // "005" and ends as "0.05".
    auto digits = juce::String ((juce::uint64) scaled).paddedLeft ('0', numDecimals + 1);
    const int pointPosition = digits.length() - numDecimals;
    auto text = digits.substring (0, pointPosition) + "." + digits.substring (pointPosition);

    return value < 0.0 ? "-" + text : text;
}

juce::String CvNumberText::plain (double value)
{
    return streamDouble (value, 6, false);
}

juce::String CvNumberText::stateNumber (double value)
{
    return streamDouble (value, 20, false);
}
