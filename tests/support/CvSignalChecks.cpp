/*
 * Scans rendered audio for values that are not ordinary numbers, and measures its loudest sample.
 * Both checks treat the channel count alike and only read the buffer, so they can run in any
 * order.
 */
#include "tests/support/CvSignalChecks.h"

juce::String CvSignalChecks::findBadSamples (const juce::AudioBuffer<float>& buffer, int numChannels)
{
    // A negative count or one above the buffer's own means all channels: 5 asked of a stereo
    // buffer checks 2.
    if (numChannels < 0 || numChannels > buffer.getNumChannels())
        numChannels = buffer.getNumChannels();

    juce::String first;
    int numBad = 0;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto kind = std::fpclassify (samples[i]);

            if (kind == FP_NORMAL || kind == FP_ZERO)
                continue;

            // The counter rises for each bad sample, but the text is built just once, at the
            // first.
            if (numBad++ == 0)
                first = "channel " + juce::String (channel) + " sample " + juce::String (i) + " is "
                        + (kind == FP_NAN        ? "NaN"
                           : kind == FP_INFINITE ? "infinite"
                                                 : "subnormal (" + juce::String (samples[i], 10) + ")");
        }
    }

    if (numBad > 1)
        first << " (and " << (numBad - 1) << " more)";

    return first;
}

float CvSignalChecks::getPeak (const juce::AudioBuffer<float>& buffer, int numChannels)
{
    // With no channels to look at, the loop is skipped and the peak stays 0.
    if (numChannels < 0 || numChannels > buffer.getNumChannels())
        numChannels = buffer.getNumChannels();

    float peak = 0.0f;

    for (int channel = 0; channel < numChannels; ++channel)
        peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

    return peak;
}
