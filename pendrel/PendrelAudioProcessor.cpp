#include "pendrel/PendrelAudioProcessor.h"

#include "framework/processor/CvParameterBoolean.h"
#include "framework/processor/CvParameterComboBox.h"
#include "framework/processor/CvParameterDryWet.h"
#include "framework/processor/CvParameterPercent.h"
#include "modulation/ModulationManager.h"
#include "pendrel/CvDrubecGainParam.h"
#include "pendrel/CvParameterFilter.h"
#include "pendrel/CvParameterMirrowSpread.h"
#include "pendrel/CvParameterPendrel.h"
#include "pendrel/PendrelDSP.h"

#include <algorithm>

namespace
{
    // "Spread Mode" items.
    constexpr int offsetSpread = 1;
    constexpr int independentSpread = 2;
}

PendrelAudioProcessor::PendrelAudioProcessor()
    : CvPluginProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // The manager exists before the parameters, which register their sockets
    // with it.
    modulationManager = std::make_unique<ModulationManager> (this);
    setSettingsTag ("PENDRELSETTINGS");

    leftChannel = std::make_unique<PendrelDSP> (tapWindows);
    rightChannel = std::make_unique<PendrelDSP> (tapWindows);

    initialise();
    updateParameters();

    dryWet.equalLoudness = true;
}

PendrelAudioProcessor::~PendrelAudioProcessor()
{
    lockMessageThreadForDestruction();
    rightChannel.reset();
    leftChannel.reset();
}

juce::AudioProcessorEditor* PendrelAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void PendrelAudioProcessor::createParameters()
{
    parameters.assign (numProductParameters, nullptr);
    auto* manager = modulationManager.get();

    // Creation order is also the order in which the sockets register.
    auto add = [this, manager] (int index, CvParameter* parameter, bool socket)
    {
        parameters[(size_t) index] = parameter;

        if (socket)
            parameter->createInputPin (manager, 0.5f, 0.95f);

        return parameter;
    };

    add (dryWetIndex, new CvParameterDryWet (0.5f), true);
    add (driveIndex, new CvDrubecGainParam ("Drive", "InGain", 0.5f), true);
    add (outGainIndex, new CvDrubecGainParam ("Out Gain", "OutGain", 0.5f), true);

    auto* feedback = add (feedbackIndex, new CvParameterPercent ("Feedback", 0.0f, "Feedback"), true);
    feedback->randomMax = 0.8f;

    cutoffParameter = new CvParameterFilter ("Filter", "LPCutoff", 1.0f);
    add (filterIndex, cutoffParameter, true);

    auto* resonance = add (resonanceIndex, new CvParameterPercent ("Resonance", 0.0f, "Resonance"), true);
    resonance->randomMax = 0.5f;

    cutoffParameter->shortName = "Filter";

    add (jitterIndex, new CvParameterPercent ("Jitter", 0.0f, "Jitter"), true);

    auto* tempoSync = add (tempoSyncIndex, new CvParameterBoolean ("Tempo Sync", 1.0f, "active", "TempoSync"), false);
    tempoSync->createInputPin (manager, 0.0f, 0.0f);

    add (spreadModeIndex, new CvParameterComboBox ("Spread Mode", 0.0f, 3, "SpreadMode"), false);
    add (delayTimeIndex, new CvParameterPendrel(), true);
    add (delayRightTimeIndex, new CvParameterMirrowSpread(), true);
    add (filterModeIndex, new CvParameterComboBox ("Filter Mode", 0.0f, 3, "FilterMode"), false);

    const char* const spreadModes[] = { "Linked", "Offset", "Independent" };
    const char* const filterModes[] = { "Low-Pass", "High-Pass", "Band-Pass" };

    for (int item = 0; item < 3; ++item)
        setComboBoxItemName (spreadModeIndex, item, spreadModes[item]);

    for (int item = 0; item < 3; ++item)
        setComboBoxItemName (filterModeIndex, item, filterModes[item]);
}

void PendrelAudioProcessor::prepareToPlay (double sampleRate, int)
{
    updateParameters();
    updateTempo();
    setSharedSampleRate (sampleRate);

    // Sized here, for the rate now in force: only this instance's own
    // preparation may replace the buffers its audio thread reads.
    leftChannel->prepare();
    rightChannel->prepare();

    leftChannel->requestClear();
    rightChannel->requestClear();

    // An offline render must not wait for the clear timer: its first block
    // starts from empty lines.
    if (isNonRealtime())
    {
        leftChannel->clearNow();
        rightChannel->clearNow();
    }

    if (modulationManager != nullptr)
        modulationManager->resetModulators();
}

void PendrelAudioProcessor::updateTempo()
{
    CvPluginProcessor::updateTempo();

    const auto bpm = getHostBpm();
    leftChannel->setTempo (bpm);
    rightChannel->setTempo (bpm);
}

void PendrelAudioProcessor::updateParameters()
{
    // A mono instance always runs linked.
    if (getTotalNumOutputChannels() == 1)
    {
        getCvParameter (spreadModeIndex)->setValue (0.0f);
        getCvParameter (delayRightTimeIndex)->setValue (0.5f);
    }

    auto value = [this] (int index) { return getCvParameter (index)->getScaledValue(); };

    inputGain.target = (double) value (driveIndex);
    dryWet.setMixTarget ((double) value (dryWetIndex));

    applyModulationControls();

    const auto clamp01 = [] (float v) { return v > 1.0f ? 1.0f : std::max (0.0f, v); };
    const auto delayTime = clamp01 (value (delayTimeIndex));

    leftChannel->setOffsetOn (false);
    updateChannel (*leftChannel, delayTime);

    switch ((int) value (spreadModeIndex))
    {
        case offsetSpread:
            rightChannel->setOffset (true, (float) (2.0 * (double) value (delayRightTimeIndex) - 1.0));
            updateChannel (*rightChannel, delayTime);
            break;

        case independentSpread:
            rightChannel->setOffsetOn (false);
            updateChannel (*rightChannel, clamp01 (value (delayRightTimeIndex)));
            break;

        default:
            rightChannel->setOffsetOn (false);
            updateChannel (*rightChannel, delayTime);
            break;
    }
}

void PendrelAudioProcessor::updateChannel (PendrelDSP& channel, float mainValue)
{
    auto value = [this] (int index) { return getCvParameter (index)->getScaledValue(); };
    const auto resonance = value (resonanceIndex);

    channel.setMainValue (mainValue);
    channel.setJitterAmount (value (jitterIndex));
    channel.setTempoSyncOn (value (tempoSyncIndex) != 0.0f);
    channel.setFeedback (value (feedbackIndex));
    channel.setCutoffTarget ((double) value (filterIndex));
    channel.setFilterMode ((int) value (filterModeIndex));
    channel.setResonance ((double) (resonance * resonance * 3.0f + 1.0f));
    channel.setOutputGainTarget ((double) value (outGainIndex));
}

void PendrelAudioProcessor::processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    cutoffParameter->filterMode.store ((int) getCvParameter (filterModeIndex)->getScaledValue(),
                                       std::memory_order_relaxed);

    // Audio Unit hosts expect a stopped transport to silence the tail.
    if (getIsAudioUnit() && ! getPositionInfo().getIsPlaying())
    {
        leftChannel->requestClear();
        rightChannel->requestClear();
    }

    const auto outputs = getTotalNumOutputChannels();

    // Output channels without an input hold whatever the host left in them:
    // they enter the delay as silence.
    for (int channel = getTotalNumInputChannels(); channel < juce::jmin (outputs, buffer.getNumChannels()); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    if (outputs == 1)
        processMono (buffer);
    else if (outputs >= 2)
        processStereo (buffer);
}

void PendrelAudioProcessor::processMono (juce::AudioBuffer<float>& buffer)
{
    auto* samples = buffer.getWritePointer (0);
    ModulationContext context;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto x = samples[i];

        context.input = x;
        advanceModulation (context);

        const auto gain = inputGain.getNextValue();
        const auto wet = outputClipper.process (leftChannel->processSample ((float) ((double) x * gain)));
        samples[i] = (float) dryWet.processMono ((double) x, (double) wet);
    }
}

void PendrelAudioProcessor::processStereo (juce::AudioBuffer<float>& buffer)
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const bool monoInput = getTotalNumInputChannels() == 1;
    ModulationContext context;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto l = left[i];
        const auto r = monoInput ? l : right[i];

        context.input = monoInput ? l : (float) (((double) l + (double) r) * 0.5);
        advanceModulation (context);

        const auto gain = inputGain.getNextValue();
        const CvStereoPair wet { outputClipper.process (leftChannel->processSample ((float) (gain * (double) l))),
                                 outputClipper.process (rightChannel->processSample ((float) (gain * (double) r))) };
        const auto out = dryWet.processStereo ({ (double) l, (double) r }, wet);

        left[i] = (float) out.left;
        right[i] = (float) out.right;
    }
}
