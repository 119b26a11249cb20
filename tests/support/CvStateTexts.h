#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Hand-made state texts for tests of states a plug-in must refuse. JUCE's
// writer cannot make them: it recurses once per level as its parser does.
namespace CvStateTexts
{
    // depth nested <x> elements, closed again.
    juce::String nestedElements (int depth);
}
