#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// WAV input and output for the host tool. Output is 32-bit float by default so
// that what the plug-in produced is kept exactly, including any overs.
class CvAudioFile
{
public:
    // Reads the whole file; false with a message when it cannot be read.
    static bool read (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
                      juce::String& errorMessage);

    static bool write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                       juce::String& errorMessage, int bitsPerSample = 32);
};
