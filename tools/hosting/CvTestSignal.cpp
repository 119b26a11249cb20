#include "tools/hosting/CvTestSignal.h"

#include <limits>

namespace
{
    bool parseNumber (const juce::String& text, double& value)
    {
        auto trimmed = text.trim();

        if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-0123456789.eE"))
            return false;

        value = trimmed.getDoubleValue();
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
CvTestSignal CvTestSignal::noise (double levelDb, juce::uint32 seed)   { return { Kind::noise, levelDb, 1000.0, seed }; }
CvTestSignal CvTestSignal::silence()                                   { return { Kind::silence }; }
// clang-format on

bool CvTestSignal::isSignalName (const juce::String& text)
{
    CvTestSignal unused;
    return parse (text, unused);
}

bool CvTestSignal::parse (const juce::String& text, CvTestSignal& signal)
{
    auto fields = juce::StringArray::fromTokens (text.trim(), ":", "");
    fields.trim();

    if (fields.isEmpty())
        return false;

    const auto name = fields[0].toLowerCase();
    CvTestSignal result;
    double number = 0.0;

    auto numberAt = [&] (int index, double& target)
    {
        if (index >= fields.size())
            return true;

        if (! parseNumber (fields[index], number))
            return false;

        target = number;
        return true;
    };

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

        if (! numberAt (1, result.levelDb) || ! numberAt (2, seedValue) || seedValue < 0.0
            || seedValue > (double) std::numeric_limits<juce::uint32>::max())
            return false;

        result.seed = (juce::uint32) seedValue;
    }
    else
    {
        return false;
    }

    signal = result;
    return true;
}

juce::String CvTestSignal::describe() const
{
    // clang-format off
    switch (kind)
    {
        case Kind::impulse:  return "impulse " + juce::String (levelDb, 1) + " dBFS";
        case Kind::sine:     return "sine " + juce::String (frequencyHz, 1) + " Hz " + juce::String (levelDb, 1) + " dBFS";
        case Kind::noise:    return "noise " + juce::String (levelDb, 1) + " dBFS seed " + juce::String (seed);
        case Kind::silence:  break;
    }
    // clang-format on

    return "silence";
}

juce::AudioBuffer<float> CvTestSignal::generate (int numChannels, int numSamples, double sampleRate) const
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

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
            juce::Random random ((juce::int64) seed);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* samples = buffer.getWritePointer (channel);

                for (int i = 0; i < numSamples; ++i)
                    samples[i] = (float) (gain * (2.0 * random.nextDouble() - 1.0));
            }
            break;
        }

        case Kind::silence:
            break;
    }

    return buffer;
}
