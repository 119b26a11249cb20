/*
 * Builds well-formed nested XML by text repetition, without recursing per level.
 */
#include "tests/support/CvStateTexts.h"

juce::String CvStateTexts::nestedElements (int depth)
{
    return juce::String::repeatedString ("<x>", depth) + juce::String::repeatedString ("</x>", depth);
}
