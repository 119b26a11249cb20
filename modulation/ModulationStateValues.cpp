/*
 * Reads numbers and list entries from stored XML, turning absent or extreme input into results the
 * caller can test.
 */
#include "modulation/ModulationStateValues.h"

#include <cmath>

double ModulationStateValues::readNumber (const juce::XmlElement& element, const juce::Identifier& name,
                                          double fallback)
{
    if (! element.hasAttribute (name.toString()))
        return fallback;

    // Text that holds no number reads as 0 here, not as fallback.
    const double value = element.getDoubleAttribute (name, fallback);
    return std::isfinite (value) ? value : fallback;
}

int ModulationStateValues::readIndex (const juce::XmlElement& element, const juce::Identifier& name, int absentValue)
{
    if (! element.hasAttribute (name.toString()))
        return absentValue;

    // Digits are gathered by hand in 64 bits so that the limit is noticed before the result is
    // narrowed to an int.
    auto text = element.getStringAttribute (name).getCharPointer();

    while (text.isWhitespace())
        ++text;

    bool negative = false;

    if (*text == '-' || *text == '+')
        negative = (text.getAndAdvance() == '-');

    juce::int64 value = 0;

    while (text.isDigit())
    {
        // Cannot overflow: value is at most INT_MAX before this step. "-12x" ends as -12.
        value = value * 10 + (text.getAndAdvance() - '0');

        if (value > (juce::int64) INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }

    return (int) (negative ? -value : value);
}

juce::Array<const juce::XmlElement*> ModulationStateValues::entriesOf (const juce::XmlElement& list)
{
    juce::Array<const juce::XmlElement*> entries;

    for (auto* child : list.getChildIterator())
        if (! child->isTextElement())
            entries.add (child);

    return entries;
}
