#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The transport a host shows the plug-in: a tempo, a 4/4 bar, and a position
// that moves on by each block while playing. It is read and advanced on the
// thread that processes the blocks.
class CvHostPlayHead : public juce::AudioPlayHead
{
public:
    // clang-format off
    void setSampleRate (double newSampleRate) noexcept   { sampleRate = newSampleRate; }
    void setTempo (double newBpm) noexcept                { bpm = newBpm; }
    void setPlaying (bool shouldPlay) noexcept            { playing = shouldPlay; }
    void setTimeInSamples (juce::int64 newTime) noexcept  { timeInSamples = newTime; }

    double getTempo() const noexcept                      { return bpm; }
    bool isPlaying() const noexcept                       { return playing; }
    juce::int64 getTimeInSamples() const noexcept         { return timeInSamples; }
    // clang-format on

    // Moves the position past a block that was just processed (only while playing).
    void advance (int numSamples) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate = 48000.0;
    double bpm = 120.0;
    bool playing = true;
    juce::int64 timeInSamples = 0;
};
