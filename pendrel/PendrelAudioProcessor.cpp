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

PendrelAudioProcessor::PendrelAudioProcessor()
    : CvPluginProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    modulationManager = std::make_unique<ModulationManager> (this);
    setSettingsTag ("PENDRELSETTINGS");

    initialise();
    updateParameters();
}

PendrelAudioProcessor::~PendrelAudioProcessor() = default;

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

    if (modulationManager != nullptr)
        modulationManager->resetModulators();
}

void PendrelAudioProcessor::updateParameters()
{
    // A mono instance always runs linked.
    if (getTotalNumOutputChannels() == 1)
    {
        getCvParameter (spreadModeIndex)->setValue (0.0f);
        getCvParameter (delayRightTimeIndex)->setValue (0.5f);
    }

    applyModulationControls();
}

void PendrelAudioProcessor::processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The delay channels are not in yet: the input passes through while the
    // modulation pass keeps its control rate.
    ModulationContext context;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        advanceModulation (context);

    processBypassedBlock (buffer, midi);
}
