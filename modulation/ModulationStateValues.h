#pragma once

#include <juce_core/juce_core.h>

#include <climits>

// How numbers are read from a stored "modulation" element. States come from
// hosts and preset files, so nothing read here may be trusted: a number that
// is not finite counts as absent, and an index too large for an int is never
// wrapped into a small one that would name a real slot or output.
struct ModulationStateValues
{
    // The attribute as a finite number, or fallback when absent or not finite.
    static double readNumber (const juce::XmlElement& element, const juce::Identifier& name, double fallback);

    // The attribute's leading integer (0 for text without one, as JUCE reads
    // ints), absentValue when absent; one beyond an int's range reads as
    // INT_MAX or INT_MIN, still on its own side of every bound.
    static int readIndex (const juce::XmlElement& element, const juce::Identifier& name, int absentValue);

    // The child elements of a list ("mods", "outputs", "connections"): text
    // between them is no entry and takes no index.
    static juce::Array<const juce::XmlElement*> entriesOf (const juce::XmlElement& list);

    // True when index names one of count entries.
    static bool isInRange (int index, int count) noexcept { return index >= 0 && index < count; }
};
