/*
 * Checks the whole processor from the outside: what a host sees of its parameters and buses, the
 * defaults and item texts, latency, preparation, randomising and options. Most tests build a fresh
 * processor, set parameters through the same calls an editor would use, and read the result back.
 * Two steps are order-dependent: the wrapper type must be chosen before construction, and a
 * parameter that affects latency is set before preparation.
 */
#include "framework/processor/CvParameter.h"
#include "kestrum/VantorAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    juce::StringArray hostParameterNames (juce::AudioProcessor& p)
    {
        juce::StringArray names;
        for (auto* parameter : p.getParameters())
            names.add (parameter->getName (1024));
        return names;
    }

    // The order is part of the check, as hosts may address parameters by position. Lookahead,
    // Audition, the sidechain choice and the visualizer mode are absent because the host does not
    // list them.
    const juce::StringArray kestrumHostNames {
        "Dry/Wet", "Out Gain", "AGC",     "Analysis Mode", "Peak",  "Threshold",  "Auto Threshold", "Ratio", "Expand",
        "Knee",    "Attack",   "Release", "Env. Style",    "Color", "Color Mode", "Filter",         "Bypass"
    };
} // namespace

TEST (VantorProcessor, HostSeesProductParametersThenSlots)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool gainReductionLast;
    };

    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_VST3, false },
                           Case { juce::AudioProcessor::wrapperType_AAX, true } })
    {
        // The JUCE constructor picks this type up, so it has to be set before p is built. It is
        // put back straight afterwards so that later processors in the same run do not inherit it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        VantorAudioProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        auto expected = kestrumHostNames;
        for (int i = 1; i <= 16; ++i)
            expected.add ("Modulation Control " + juce::String (i));
        if (c.gainReductionLast)
            expected.add ("Gain Reduction");

        // Joined into one string, so a failure prints both lists in full and a changed order fails
        // as well.
        EXPECT_EQ (hostParameterNames (p).joinIntoString ("|"), expected.joinIntoString ("|"))
            << p.getWrapperTypeName();
        // The same for both wrappers, so the gain reduction parameter is not counted here. The
        // host sees 17 + 16 = 33 others, so at least four of the 37 are hidden from it.
        EXPECT_EQ (p.getCvParameters().size(), 37u);

        if (c.gainReductionLast)
        {
            auto* reduction = p.getGainReductionParameter();
            ASSERT_NE (reduction, nullptr);
            EXPECT_EQ (reduction->getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
            EXPECT_EQ (reduction->paramID, "reduction");
        }
    }
}

TEST (VantorProcessor, FreshInstanceDefaults)
{
    VantorAudioProcessor p;
    // These are real values, not normalised ones: a threshold of 0.0 dB sits at the normalised
    // 1.0, and an attack of 0.006 is 6 ms.
    const std::pair<int, float> realValues[] = {
        { VantorAudioProcessor::thresholdIndex, 0.0f }, { VantorAudioProcessor::ratioIndex, 1.0f },
        { VantorAudioProcessor::attackIndex, 0.006f },  { VantorAudioProcessor::releaseIndex, 0.18f },
        { VantorAudioProcessor::kneeIndex, 0.0f },      { VantorAudioProcessor::colourIndex, 0.0f },
        { VantorAudioProcessor::dryWetIndex, 1.0f },    { VantorAudioProcessor::outGainIndex, 1.0f },
        { VantorAudioProcessor::lookaheadIndex, 0.0f },
    };

    for (const auto& [index, value] : realValues)
        EXPECT_NEAR (p.getParameterScaledValue (index), value, 1e-6) << p.getCvParameter (index)->getName (1024);

    EXPECT_EQ (p.getCvParameter (VantorAudioProcessor::filterIndex)->getCurrentText (1024), "OFF");
    EXPECT_EQ (p.getCvParameter (VantorAudioProcessor::analysisModeIndex)->getCurrentText (1024), "Amplitude");
    EXPECT_EQ (p.getCvParameter (VantorAudioProcessor::visualizerModeIndex)->getCurrentText (1024), "80dB");
    EXPECT_EQ (p.getSettingsTag(), "VANTORSETTINGS");
}

TEST (VantorProcessor, ItemTexts)
{
    VantorAudioProcessor p;
    const std::pair<int, const char*> cases[] = {
        { VantorAudioProcessor::analysisModeIndex, "Amplitude,Quietness,Brightness,Darkness,Noisiness,Tonalness" },
        { VantorAudioProcessor::envelopeStyleIndex, "Classic,Goopy,Quick,Extreme" },
        { VantorAudioProcessor::colourModeIndex, "Contrast,Saturation,Low-Pass,High-Pass,Auto LP,Auto HP,Bitcrush" },
        { VantorAudioProcessor::sidechainIndex, "Input,Sidechain" },
        { VantorAudioProcessor::visualizerModeIndex, "80dB,40dB,24dB,16dB" },
    };

    for (const auto& [index, items] : cases)
    {
        auto* parameter = p.getCvParameter (index);
        const auto names = juce::StringArray::fromTokens (items, ",", "");

        // Items are spread evenly over 0..1, so item i of n sits at i / (n - 1). Quietness, second
        // of six, is at 0.2; a seventh item would move it to 1 / 6, and stored or automated values
        // would then land elsewhere.
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ (parameter->getText ((float) i / (float) (names.size() - 1), 1024), names[i])
                << parameter->getName (1024) << " item " << i;
    }
}

TEST (VantorProcessor, BusLayoutRule)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set in, out, sidechain;
        bool accepted;
    };

    // Together the rows say that main input and output are mono or stereo, the output is not
    // narrower than the input, and the sidechain is mono, stereo or off.
    const Case cases[] = {
        { "stereo in stereo out stereo sidechain", Set::stereo(), Set::stereo(), Set::stereo(), true },
        { "stereo in mono out", Set::stereo(), Set::mono(), Set::stereo(), false },
        { "mono in stereo out", Set::mono(), Set::stereo(), Set::stereo(), true },
        { "mono in mono out, mono sidechain", Set::mono(), Set::mono(), Set::mono(), true },
        { "no sidechain", Set::stereo(), Set::stereo(), Set::disabled(), true },
        { "quad input", Set::quadraphonic(), Set::stereo(), Set::disabled(), false },
        { "quad sidechain", Set::stereo(), Set::stereo(), Set::quadraphonic(), false },
        { "quad output", Set::stereo(), Set::quadraphonic(), Set::disabled(), false },
    };

    VantorAudioProcessor p;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // Main input first, sidechain second. An unused sidechain is passed as a disabled set and
        // not left out, because JUCE rejects a layout whose number of buses differs from the
        // processor's.
        layout.inputBuses = { c.in, c.sidechain };
        layout.outputBuses = { c.out };
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

TEST (VantorProcessor, LatencyFollowsTheLookahead)
{
    struct Case
    {
        float lookahead;
        double rate;
        int latency;
    };

    // The lookahead is squared and scaled to 0.1 s: 0.5 gives 0.25 x 0.1 = 0.025 s, which at 44.1
    // kHz is 1102.5 samples, rounded to 1103.
    const Case cases[] = {
        { 1.0f, 48000.0, 4800 }, { 0.0f, 48000.0, 0 }, { 0.5f, 44100.0, 1103 }, { 1.0f, 96000.0, 9600 }
    };

    for (const auto& c : cases)
    {
        VantorAudioProcessor p;
        p.getCvParameter (VantorAudioProcessor::lookaheadIndex)->setValueFromUI (c.lookahead);
        p.prepareToPlay (c.rate, 512);
        // Read before updateLatency is called, so preparing alone must already have reported the
        // latency to the host.
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.lookahead << " at " << c.rate << ": known once prepared";
        p.updateLatency();
        EXPECT_EQ (p.getProductLatency(), c.latency) << c.lookahead << " at " << c.rate;
    }
}

TEST (VantorProcessor, PreparationWithoutAUsableRateKeepsTheRateBefore)
{
    for (const double rate :
         { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 0.0, -48000.0 })
    {
        VantorAudioProcessor p;
        p.getCvParameter (VantorAudioProcessor::lookaheadIndex)->setValueFromUI (1.0f);
        p.prepareToPlay (48000.0, 512);
        // The second preparation brings the unusable rate. The expected 4800 is 0.1 s at the 48
        // kHz of the first one, so that rate must still be in force.
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.getLatencySamples(), 4800) << "prepared at " << rate;

        juce::AudioBuffer<float> buffer (4, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        // Latency alone would not show a bad rate that had reached the audio path, so a silent
        // block is run through it too.
        p.processBlock (buffer, midi);
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 512))) << "prepared at " << rate;
    }
}

TEST (VantorProcessor, TypedAttackInSeconds)
{
    VantorAudioProcessor p;
    auto* attack = p.getCvParameter (VantorAudioProcessor::attackIndex);
    // The curve 0.001 + 0.499 x^2 solved for x: a typed 0.1 s gives about 0.445.
    EXPECT_NEAR (attack->getValueForText ("0.1"), std::sqrt (0.099 / 0.499), 1e-6);
}

TEST (VantorProcessor, SidechainChoiceWithoutASidechainBusIsUndone)
{
    struct WithoutSidechain : VantorAudioProcessor
    {
        // JUCE refuses to remove a bus unless the processor allows it, so the test needs this
        // override to reach the state without a sidechain.
        bool canRemoveBus (bool) const override { return true; }
    } p;

    auto* sidechain = p.getCvParameter (VantorAudioProcessor::sidechainIndex);
    sidechain->setValueFromUI (1.0f);
    p.updateParameters();
    EXPECT_EQ (sidechain->getValue(), 1.0f) << "kept while the bus exists";

    // Removes the last input bus, which is the sidechain. The choice is corrected in the next
    // updateParameters, not by the removal itself, hence the second call.
    ASSERT_TRUE (p.removeBus (true));
    p.updateParameters();
    EXPECT_EQ (sidechain->getValue(), 0.0f);
}

TEST (VantorProcessor, RandomiseLeavesBypassAuditionAndVisualizerAlone)
{
    VantorAudioProcessor p;
    const int excluded[] = { VantorAudioProcessor::bypassIndex, VantorAudioProcessor::auditionIndex,
                             VantorAudioProcessor::visualizerModeIndex };

    // A single round could leave a value at 0 by chance; twenty make that very unlikely. The check
    // relies on all three starting at 0.
    for (int round = 0; round < 20; ++round)
    {
        p.randomizeParameters();
        for (int index : excluded)
            EXPECT_EQ (p.getCvParameter (index)->getValue(), 0.0f) << p.getCvParameter (index)->getName (1024);
    }
}

TEST (VantorProcessor, ProductOptions)
{
    VantorAudioProcessor p;
    juce::StringArray keys;
    for (auto* option : p.getOptions())
        keys.add (option->key + "=" + juce::String (option->value));

    // Pins keys, default values and order at once; on and off options read as 1 and 0.
    EXPECT_EQ (keys.joinIntoString (","),
               "DarkMode=1,EnableTooltips=1,EnableOpenGL=1,InterfaceSize=0,EnableDisplay=1,AverageStereo=1,Limiter=0");
}
