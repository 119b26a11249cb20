/*
 * Turns a short text or a factory call into a signal description, and that description into audio
 * samples. parse() splits the text at colons, starts from the matching factory's defaults and
 * overwrites the fields that are given; generate() later reads those settings without changing
 * them. Impulse, sine and noise are written straight into the buffer, while drums and phrase go
 * through renderMusic(), which builds one channel, scales it to the level and copies it to the
 * rest. Random generators are seeded afresh for each render, so equal settings and sizes give
 * equal samples.
 */
#include "tools/hosting/CvTestSignal.h"

#include <limits>

namespace
{
    bool parseNumber (const juce::String& text, double& value)
    {
        auto trimmed = text.trim();

        // The character filter turns away units and words such as "6dB", "nan" or "inf" before
        // conversion.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-0123456789.eE"))
            return false;

        value = trimmed.getDoubleValue();
        // An exponent too large for a double, as in "1e999", converts to infinity and fails here.
        // The value has been written by then, so callers must not use it after false.
        return std::isfinite (value);
    }
}

CvTestSignal::CvTestSignal (Kind kindToUse, double levelDbToUse, double frequencyHzToUse, juce::uint32 seedToUse)
    : kind (kindToUse),
      levelDb (levelDbToUse),
      frequencyHz (frequencyHzToUse),
      seed (seedToUse)
{
}

// clang-format off
CvTestSignal CvTestSignal::impulse (double levelDb)                    { return { Kind::impulse, levelDb }; }
CvTestSignal CvTestSignal::sine (double frequencyHz, double levelDb)   { return { Kind::sine, levelDb, frequencyHz }; }
// The 1000.0 only fills the frequency's place so that the seed can be passed; noise does not read
// it.
CvTestSignal CvTestSignal::noise (double levelDb, juce::uint32 seed)   { return { Kind::noise, levelDb, 1000.0, seed }; }
CvTestSignal CvTestSignal::silence()                                   { return { Kind::silence }; }
// clang-format on

CvTestSignal CvTestSignal::drums (double tempoBpm, double levelDb)
{
    // The constructor takes no tempo and leaves it at 120, so it is set afterwards.
    CvTestSignal signal { Kind::drums, levelDb };
    signal.tempoBpm = tempoBpm;
    return signal;
}

CvTestSignal CvTestSignal::phrase (double tempoBpm, double levelDb)
{
    CvTestSignal signal { Kind::phrase, levelDb };
    signal.tempoBpm = tempoBpm;
    return signal;
}

// Runs the whole parse, so a known name with a bad number, such as "sine:abc", is not a signal
// name either.
bool CvTestSignal::isSignalName (const juce::String& text)
{
    CvTestSignal unused;
    return parse (text, unused);
}

bool CvTestSignal::parse (const juce::String& text, CvTestSignal& signal)
{
    // Empty fields between colons are kept: "sine::-12" has an empty frequency, which fails to
    // parse instead of selecting the default.
    auto fields = juce::StringArray::fromTokens (text.trim(), ":", "");
    fields.trim();

    if (fields.isEmpty())
        return false;

    const auto name = fields[0].toLowerCase();
    CvTestSignal result;
    double number = 0.0;

    // A field left out counts as success and keeps the target's default. With "sine:440", index 1
    // sets 440 Hz and index 2 is past the end, so the level stays at -6 dB.
    auto numberAt = [&] (int index, double& target)
    {
        if (index >= fields.size())
            return true;

        if (! parseNumber (fields[index], number))
            return false;

        target = number;
        return true;
    };

    // The field counts belong to the match: a surplus field, as in "silence:0", falls through to
    // the final else and is rejected.
    if (name == "silence" && fields.size() == 1)
    {
        result = silence();
    }
    else if (name == "impulse" && fields.size() <= 2)
    {
        result = impulse();

        if (! numberAt (1, result.levelDb))
            return false;
    }
    else if (name == "sine" && fields.size() <= 3)
    {
        result = sine (1000.0);

        if (! numberAt (1, result.frequencyHz) || ! numberAt (2, result.levelDb) || result.frequencyHz <= 0.0)
            return false;
    }
    else if (name == "noise" && fields.size() <= 3)
    {
        result = noise();
        double seedValue = 1.0;

        // The range is tested before the cast below because converting a double outside the uint32
        // range is undefined. A fraction is cut off: 2.7 becomes seed 2.
        if (! numberAt (1, result.levelDb) || ! numberAt (2, seedValue) || seedValue < 0.0
            || seedValue > (double) std::numeric_limits<juce::uint32>::max())
            return false;

        result.seed = (juce::uint32) seedValue;
    }
    else if ((name == "drums" || name == "phrase") && fields.size() <= 3)
    {
        result = name == "drums" ? drums() : phrase();

        // The limits, both allowed, keep an eighth note between 0.075 s at 400 bpm and 1.5 s at 20
        // bpm.
        if (! numberAt (1, result.tempoBpm) || ! numberAt (2, result.levelDb) || result.tempoBpm < 20.0
            || result.tempoBpm > 400.0)
            return false;
    }
    else
    {
        return false;
    }

    signal = result;
    return true;
}

// Text for people to read, not for parse(): apart from "silence", it uses blanks and units where
// parse() needs colons.
juce::String CvTestSignal::describe() const
{
    // clang-format off
    switch (kind)
    {
        case Kind::impulse:  return "impulse " + juce::String (levelDb, 1) + " dBFS";
        case Kind::sine:     return "sine " + juce::String (frequencyHz, 1) + " Hz " + juce::String (levelDb, 1) + " dBFS";
        case Kind::noise:    return "noise " + juce::String (levelDb, 1) + " dBFS seed " + juce::String (seed);
        case Kind::drums:    return "drums " + juce::String (tempoBpm, 1) + " bpm " + juce::String (levelDb, 1) + " dBFS";
        case Kind::phrase:   return "phrase " + juce::String (tempoBpm, 1) + " bpm " + juce::String (levelDb, 1) + " dBFS";
        case Kind::silence:  break;
    }
    // clang-format on

    return "silence";
}

juce::AudioBuffer<float> CvTestSignal::generate (int numChannels, int numSamples, double sampleRate) const
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // A new AudioBuffer's samples are not initialised. Silence and the rest of an impulse rely on
    // this clear, and renderMusic() adds onto it.
    buffer.clear();

    // -6 dB gives about 0.501. The floor of -1000 replaces JUCE's default of -100 dB, below which
    // quiet levels would become exactly zero.
    const auto gain = juce::Decibels::decibelsToGain (levelDb, -1000.0);

    switch (kind)
    {
        case Kind::impulse:
            if (numSamples > 0)
                for (int channel = 0; channel < numChannels; ++channel)
                    buffer.setSample (channel, 0, (float) gain);
            break;

        case Kind::sine:
        {
            // At 48000 Hz a 1000 Hz sine advances 2 pi / 48 per sample, so it repeats every 48
            // samples. Each sample's phase comes from its index, so no rounding error builds up
            // and the channels are identical.
            const auto phasePerSample = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* samples = buffer.getWritePointer (channel);

                for (int i = 0; i < numSamples; ++i)
                    samples[i] = (float) (gain * std::sin (phasePerSample * (double) i));
            }
            break;
        }

        case Kind::noise:
        {
            // Created outside the channel loop so that channels differ. Channel 1 starts after
            // numSamples draws, so another length changes it but not the start of channel 0.
            juce::Random random ((juce::int64) seed);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* samples = buffer.getWritePointer (channel);

                // nextDouble() lies in [0, 1), so samples lie within plus or minus the gain; the
                // level is a bound that a short render may not reach.
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = (float) (gain * (2.0 * random.nextDouble() - 1.0));
            }
            break;
        }

        case Kind::drums:
        case Kind::phrase:
            renderMusic (buffer, sampleRate);
            break;

        case Kind::silence:
            break;
    }

    return buffer;
}

void CvTestSignal::renderMusic (juce::AudioBuffer<float>& buffer, double sampleRate) const
{
    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() == 0 || numSamples == 0)
        return;

    // A quarter note lasts 60 / bpm seconds and an eighth half of that: 0.25 s at 120 bpm.
    const auto eighth = 30.0 / tempoBpm;
    auto* mono = buffer.getWritePointer (0);
    juce::Random random ((juce::int64) seed);

    // Adds one decaying hit from the given time on: a sine whose pitch falls
    // from startHz towards endHz, plus noise, each with its own decay.
    auto addHit = [&] (double startSeconds, double startHz, double endHz, double toneDecaySeconds, double toneLevel,
                       double noiseDecaySeconds, double noiseLevel)
    {
        const auto first = (int) std::llround (startSeconds * sampleRate);
        // After six time constants a decay is down to e^-6, about 0.25 percent, so the cut is
        // hardly audible. A kick lasts 6 * 0.12 = 0.72 s, longer than an eighth at 120 bpm, which
        // is why hits are added to what is there.
        const auto length = (int) std::ceil (6.0 * juce::jmax (toneDecaySeconds, noiseDecaySeconds) * sampleRate);
        double phase = 0.0;

        for (int i = 0; i < length && first + i < numSamples; ++i)
        {
            const auto t = (double) i / sampleRate;
            // The pitch closes in on endHz with a 30 ms time constant: a kick going from 160 to 50
            // Hz is near 90 Hz after 30 ms.
            const auto hz = endHz + (startHz - endHz) * std::exp (-t / 0.03);
            // The phase is summed step by step because the frequency changes; multiplying the
            // current frequency by t would give a wrong pitch during the fall.
            phase += juce::MathConstants<double>::twoPi * hz / sampleRate;
            const auto tone = toneLevel * std::exp (-t / toneDecaySeconds) * std::sin (phase);
            const auto noise = noiseLevel * std::exp (-t / noiseDecaySeconds) * (2.0 * random.nextDouble() - 1.0);
            mono[first + i] += (float) (tone + noise);
        }
    };

    if (kind == Kind::drums)
    {
        // Kick on one and three, snare on two and four, hats on every eighth.
        for (int step = 0; step * eighth * sampleRate < numSamples; ++step)
        {
            const auto time = step * eighth;
            // Eight eighths make a bar, 2 s at 120 bpm; steps 0, 2, 4 and 6 are its four beats.
            const auto beat = step % 8;

            if (beat == 0 || beat == 4)
                addHit (time, 160.0, 50.0, 0.12, 1.0, 0.004, 0.2);
            else if (beat == 2 || beat == 6)
                addHit (time, 220.0, 180.0, 0.05, 0.4, 0.06, 0.6);

            // The tone level is 0, so only the noise is heard and the 8000 Hz has no effect.
            addHit (time, 8000.0, 8000.0, 0.001, 0.0, 0.015, 0.15);
        }
    }
    else
    {
        // A rising arpeggio, plucked, with silence after it for the echoes.
        const double notesHz[] { 440.0, 523.25, 659.26, 880.0 };

        // Equal start and end frequencies hold the pitch steady. At 120 bpm the last note starts
        // at 0.75 s and ends near 1.47 s; a note starting past the buffer's end adds nothing.
        for (int note = 0; note < 4; ++note)
            addHit (note * eighth, notesHz[note], notesHz[note], 0.12, 1.0, 0.002, 0.1);
    }

    // Overlapping hits make the peak unknown beforehand, so it is measured and scaled to the
    // level. With a peak of 1.3 and -6 dB the factor is 0.501 / 1.3, about 0.386.
    const auto peak = buffer.getMagnitude (0, 0, numSamples);

    if (peak > 0.0f)
        buffer.applyGain (0, 0, numSamples, (float) juce::Decibels::decibelsToGain (levelDb, -1000.0) / peak);

    // Copied after scaling, so that all channels carry the same samples at the final level.
    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
}
