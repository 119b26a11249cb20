#include "kestrum/VantorAudioProcessor.h"

#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvParameterBoolean.h"
#include "framework/processor/CvParameterComboBox.h"
#include "framework/processor/CvParameterDryWet.h"
#include "framework/processor/CvParameterExtremeGain.h"
#include "framework/processor/CvParameterFilterBipolar.h"
#include "framework/processor/CvParameterPercent.h"
#include "kestrum/CvParameterVantorRatio.h"
#include "kestrum/CvParameterVantorThreshold.h"
#include "kestrum/KestrumOptions.h"
#include "modulation/ModulationManager.h"

#include <cmath>

VantorAudioProcessor::BusesProperties VantorAudioProcessor::kestrumBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true);
}

VantorAudioProcessor::VantorAudioProcessor()
    : CvPluginProcessor (kestrumBuses())
{
    lastProcessTime.store (juce::Time::currentTimeMillis());
    modulationManager = std::make_unique<ModulationManager> (this);
    setSettingsTag ("VANTORSETTINGS");

    initialise();
    updateParameters();

    if (getIsAAX())
    {
        gainReductionParameter = new juce::AudioParameterFloat (
            juce::ParameterID ("reduction", 1), "Gain Reduction", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
            juce::AudioParameterFloatAttributes().withCategory (
                juce::AudioProcessorParameter::compressorLimiterGainReductionMeter));
        addParameter (gainReductionParameter);
    }
}

VantorAudioProcessor::~VantorAudioProcessor() = default;

juce::AudioProcessorEditor* VantorAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool VantorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout.inputBuses.size() > 2 || layout.outputBuses.size() > 1)
        return false;

    const int mainIn = layout.getMainInputChannels();
    const int mainOut = layout.getMainOutputChannels();
    const int sidechain = layout.inputBuses.size() > 1 ? layout.getNumChannels (true, 1) : 0;

    return mainIn <= 2 && sidechain <= 2 && mainOut <= 2 && ! (mainIn == 2 && mainOut == 1);
}

void VantorAudioProcessor::createParameters()
{
    parameters.assign (numProductParameters, nullptr);
    auto* manager = modulationManager.get();

    auto add = [this, manager] (int index, CvParameter* parameter, bool socket, float x, float y)
    {
        parameters[(size_t) index] = parameter;

        if (socket)
            parameter->createInputPin (manager, x, y);

        return parameter;
    };

    add (dryWetIndex, new CvParameterDryWet (1.0f), true, 0.5f, 0.95f);
    add (outGainIndex, new CvParameterExtremeGain ("Out Gain", "OutGain", 0.5f), true, 0.5f, 0.95f);
    add (thresholdIndex, new CvParameterVantorThreshold(), true, 0.5f, 0.95f);
    add (ratioIndex, new CvParameterVantorRatio(), true, 0.5f, 0.95f);
    add (attackIndex,
         new CvParameter ("Attack", 0.10010015f, CvMappingCurves::attackToReal, CvMappingCurves::attackToNormalised,
                          "ms", "Attack"),
         true, 0.5f, 0.95f);
    add (releaseIndex,
         new CvParameter ("Release", 0.29924032f, CvMappingCurves::releaseToReal,
                          CvMappingCurves::releaseToNormalised, "ms", "Release"),
         true, 0.5f, 0.95f);

    auto* lookahead = add (lookaheadIndex,
                           new CvParameter ("Lookahead", 0.0f, CvMappingCurves::lookaheadToReal,
                                            CvMappingCurves::lookaheadToNormalised, "ms", "Lookahead"),
                           false, 0.0f, 0.0f);
    lookahead->notAutomatable = true;

    add (kneeIndex,
         new CvParameter ("Knee", 0.0f, CvMappingCurves::kneeToReal, CvMappingCurves::kneeToNormalised, "dB",
                          "Knee"),
         true, 0.5f, 0.95f);
    add (colourIndex, new CvParameterPercent ("Color", 0.0f, "Color"), true, 0.5f, 0.95f);
    add (filterIndex, new CvParameterFilterBipolar ("Filter", "Filter", 0.5f), true, 0.5f, 0.95f);

    auto* audition = add (auditionIndex, new CvParameterBoolean ("Audition", 0.0f, "", "Audition"), true, 0.0f, 0.0f);
    audition->notAutomatable = true;
    audition->randomizable = false;

    add (expandIndex, new CvParameterBoolean ("Expand", 0.0f, "", "Expand"), true, 0.0f, 0.0f);
    add (agcIndex, new CvParameterBoolean ("AGC", 0.0f, "", "AGC"), true, 0.0f, 0.0f);
    add (autoThresholdIndex, new CvParameterBoolean ("Auto Threshold", 0.0f, "", "AutoThresh"), true, 0.0f, 0.0f);
    add (peakIndex, new CvParameterBoolean ("Peak", 0.0f, "", "Peak"), true, 0.0f, 0.0f);

    auto* bypass = add (bypassIndex, new CvParameterBoolean ("Bypass", 0.0f, "", "Bypass"), true, 0.0f, 0.0f);
    bypass->randomizable = false;

    add (analysisModeIndex, new CvParameterComboBox ("Analysis Mode", 0.0f, 6, "AnalysisMode"), false, 0.0f, 0.0f);
    add (envelopeStyleIndex, new CvParameterComboBox ("Env. Style", 0.0f, 4, "EnvStyle"), false, 0.0f, 0.0f);

    auto* sidechain = add (sidechainIndex, new CvParameterComboBox ("Sidechain", 0.0f, 2, "Sidechain"), false, 0.0f,
                           0.0f);
    sidechain->notAutomatable = true;

    add (colourModeIndex, new CvParameterComboBox ("Color Mode", 0.0f, 7, "ColorMode"), false, 0.0f, 0.0f);

    auto* visualizer = add (visualizerModeIndex,
                            new CvParameterComboBox ("Visualizer Mode", 0.0f, 4, "VisualizerMode"), false, 0.0f, 0.0f);
    visualizer->notAutomatable = true;
    visualizer->randomizable = false;

    const juce::StringArray analysisModes { "Amplitude", "Quietness", "Brightness", "Darkness", "Noisiness", "Tonalness" };
    const juce::StringArray envelopeStyles { "Classic", "Goopy", "Quick", "Extreme" };
    const juce::StringArray colourModes { "Contrast", "Saturation", "Low-Pass", "High-Pass", "Auto LP", "Auto HP", "Bitcrush" };
    const juce::StringArray sidechainChoices { "Input", "Sidechain" };
    const juce::StringArray visualizerModes { "80dB", "40dB", "24dB", "16dB" };

    const std::pair<int, const juce::StringArray*> itemTexts[] = {
        { analysisModeIndex, &analysisModes }, { envelopeStyleIndex, &envelopeStyles }, { colourModeIndex, &colourModes },
        { sidechainIndex, &sidechainChoices }, { visualizerModeIndex, &visualizerModes }
    };

    for (const auto& [index, names] : itemTexts)
        for (int item = 0; item < names->size(); ++item)
            setComboBoxItemName (index, item, (*names)[item]);
}

void VantorAudioProcessor::createProductOptions()
{
    enableDisplayOption = new CvKestrumOptionEnableDisplay();
    options.add (enableDisplayOption);
    averageStereoOption = new CvKestrumOptionAverageStereoAnalysis();
    options.add (averageStereoOption);
    limiterOption = new CvKestrumOptionLimiter();
    options.add (limiterOption);
}

void VantorAudioProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate > 0.0 ? sampleRate : currentSampleRate;
    updateParameters();
    updateTempo();
    setSharedSampleRate (sampleRate);
    transportRestarted();
    previousDetectorChoice = getCvParameter (sidechainIndex)->getScaledValue() != 0.0f;
}

void VantorAudioProcessor::updateLatency()
{
    const float samples = getCvParameter (lookaheadIndex)->getScaledValue() * static_cast<float> (currentSampleRate);
    // Nearest sample, halves away from zero.
    setLatency (static_cast<int> (std::lround (samples)));
}

void VantorAudioProcessor::updateParameters()
{
    applyModulationControls();

    // Without a sidechain bus the detector always listens to the input.
    auto* sidechain = getCvParameter (sidechainIndex);

    if (getBusCount (true) < 2 && sidechain->getValue() != 0.0f)
        sidechain->setValue (0.0f);
}

void VantorAudioProcessor::processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The dynamics engine is not in yet: the main input passes through while
    // the modulation pass keeps its control rate.
    ModulationContext context;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        advanceModulation (context);

    processBypassedBlock (buffer, midi);
    lastProcessTime.store (juce::Time::currentTimeMillis());
}
