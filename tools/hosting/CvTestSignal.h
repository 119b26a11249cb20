#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Generated input signals for the host tool, the host tests and the
// benchmarks. A signal is described by a short text so that the command line
// and the tests name the same thing:
//     "impulse[:levelDb]"            one sample at the level, then silence
//     "sine[:frequencyHz[:levelDb]]" a sine from phase 0 (default 1000 Hz)
//     "noise[:levelDb[:seed]]"       white noise, the same for the same seed
//     "silence"
//     "drums[:bpm[:levelDb]]"        a bar of kick, snare and hats, looped
//     "phrase[:bpm[:levelDb]]"       four plucked notes in eighths, then silence
// The level defaults to -6 dBFS (peak); the tempo to 120 bpm.
class CvTestSignal
{
public:
    enum class Kind
    {
        silence,
        impulse,
        sine,
        noise,
        drums,
        phrase
    };

    CvTestSignal() = default;
    CvTestSignal (Kind kind, double levelDb = -6.0, double frequencyHz = 1000.0, juce::uint32 seed = 1);

    static CvTestSignal impulse (double levelDb = -6.0);
    static CvTestSignal sine (double frequencyHz, double levelDb = -6.0);
    static CvTestSignal noise (double levelDb = -6.0, juce::uint32 seed = 1);
    static CvTestSignal silence();
    static CvTestSignal drums (double tempoBpm = 120.0, double levelDb = -6.0);
    static CvTestSignal phrase (double tempoBpm = 120.0, double levelDb = -6.0);

    // Reads a description as above; false (and the signal unchanged) when the
    // text names no signal or a number does not parse.
    static bool parse (const juce::String& text, CvTestSignal& signal);
    static bool isSignalName (const juce::String& text);

    juce::String describe() const;

    // Renders the signal into new channels; noise differs between channels
    // (one generator runs through channel after channel).
    juce::AudioBuffer<float> generate (int numChannels, int numSamples, double sampleRate) const;

    Kind getKind() const noexcept { return kind; }
    double getLevelDb() const noexcept { return levelDb; }
    double getFrequencyHz() const noexcept { return frequencyHz; }
    juce::uint32 getSeed() const noexcept { return seed; }
    double getTempoBpm() const noexcept { return tempoBpm; }

private:
    void renderMusic (juce::AudioBuffer<float>& buffer, double sampleRate) const;

    Kind kind = Kind::silence;
    double levelDb = -6.0;
    double frequencyHz = 1000.0;
    juce::uint32 seed = 1;
    double tempoBpm = 120.0;
};
