#include "framework/processor/CvParameter.h"
#include "pendrel/PendrelAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>

TEST (PendrelProcessor, HostSeesTwelveParametersThenSlots)
{
    PendrelAudioProcessor p;
    juce::StringArray names;
    for (auto* parameter : p.getParameters())
        names.add (parameter->getName (1024));

    juce::StringArray expected { "Dry/Wet",    "Drive",    "Out Gain", "Delay Time", "Spread Mode", "Delay R Time",
                                 "Tempo Sync", "Feedback", "Jitter",   "Filter",     "Resonance",   "Filter Mode" };
    for (int i = 1; i <= 16; ++i)
        expected.add ("Modulation Control " + juce::String (i));

    EXPECT_EQ (names.joinIntoString ("|"), expected.joinIntoString ("|"));
    EXPECT_EQ (p.getTailLengthSeconds(), 100.0);
    EXPECT_EQ (p.getSettingsTag(), "PENDRELSETTINGS");
    EXPECT_EQ (p.getOptions().size(), 4);
}

TEST (PendrelProcessor, FreshInstanceTexts)
{
    PendrelAudioProcessor p;
    const std::pair<int, const char*> cases[] = {
        { PendrelAudioProcessor::delayTimeIndex, "1/8th" },  { PendrelAudioProcessor::spreadModeIndex, "Linked" },
        { PendrelAudioProcessor::filterIndex, "OFF" },       { PendrelAudioProcessor::driveIndex, "1.0x" },
        { PendrelAudioProcessor::outGainIndex, "1.0x" },     { PendrelAudioProcessor::tempoSyncIndex, "Active" },
        { PendrelAudioProcessor::filterModeIndex, "Low-Pass" }, { PendrelAudioProcessor::dryWetIndex, "50.0%" },
        { PendrelAudioProcessor::feedbackIndex, "0.0%" },
    };

    for (const auto& [index, text] : cases)
    {
        auto* parameter = p.getCvParameter (index);
        EXPECT_EQ (parameter->getText (parameter->getValue(), 1024), text) << parameter->getName (1024);
    }

    EXPECT_FLOAT_EQ (p.getParameterScaledValue (PendrelAudioProcessor::filterIndex), 20020.0f);
}

TEST (PendrelProcessor, MonoOutputAlwaysRunsLinked)
{
    PendrelAudioProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses = { juce::AudioChannelSet::mono() };
    mono.outputBuses = { juce::AudioChannelSet::mono() };
    ASSERT_TRUE (p.setBusesLayout (mono));

    p.getCvParameter (PendrelAudioProcessor::spreadModeIndex)->setValueFromUI (1.0f);
    p.getCvParameter (PendrelAudioProcessor::delayRightTimeIndex)->setValueFromUI (0.9f);
    p.updateParameters();

    EXPECT_EQ (p.getCvParameter (PendrelAudioProcessor::spreadModeIndex)->getValue(), 0.0f);
    EXPECT_EQ (p.getCvParameter (PendrelAudioProcessor::delayRightTimeIndex)->getValue(), 0.5f);
}

TEST (PendrelProcessor, RandomRanges)
{
    PendrelAudioProcessor p;
    const std::tuple<int, float, float> cases[] = {
        { PendrelAudioProcessor::dryWetIndex, 0.4f, 1.0f },    { PendrelAudioProcessor::driveIndex, 0.25f, 0.6f },
        { PendrelAudioProcessor::feedbackIndex, 0.0f, 0.8f },  { PendrelAudioProcessor::filterIndex, 0.1f, 0.9f },
        { PendrelAudioProcessor::resonanceIndex, 0.0f, 0.5f },
    };

    for (const auto& [index, low, high] : cases)
    {
        auto* parameter = p.getCvParameter (index);
        EXPECT_EQ (parameter->randomMin, low) << parameter->getName (1024);
        EXPECT_EQ (parameter->randomMax, high) << parameter->getName (1024);
    }
}

TEST (PendrelProcessor, OutputsWithoutAnInputEnterAsSilence)
{
    PendrelAudioProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::disabled() };
    layout.outputBuses = { juce::AudioChannelSet::stereo() };
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (48000.0, 256);

    // A host may hand over output channels holding anything, even NaN.
    juce::AudioBuffer<float> buffer (2, 256);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), std::numeric_limits<float>::quiet_NaN(), 256);

    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), 0.0f) << "channel " << channel << ", sample " << i;
}
