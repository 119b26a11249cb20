#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Checks on what a plug-in produced, for test assertions whose message names
// the first offending sample.
class CvSignalChecks
{
public:
    // Empty when every sample of the first numChannels channels (all when -1)
    // is a finite normal number or zero; otherwise names the first NaN,
    // infinity or subnormal and how many more there are.
    static juce::String findBadSamples (const juce::AudioBuffer<float>& buffer, int numChannels = -1);

    // Largest magnitude over the first numChannels channels (all when -1).
    static float getPeak (const juce::AudioBuffer<float>& buffer, int numChannels = -1);
};
