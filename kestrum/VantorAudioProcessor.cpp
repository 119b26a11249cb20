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
#include "kestrum/VantorDSP.h"
#include "framework/dsp/CvDecibels.h"
#include "framework/dsp/SampleRate.h"
#include "modulation/ModulationManager.h"

#include <algorithm>
#include <cmath>

struct VantorAudioProcessor::BlockChannels
{
    // Reads as silence when the channel is missing.
    struct Reader
    {
        const float* data = nullptr;

        float operator[] (int i) const noexcept { return data != nullptr ? data[i] : 0.0f; }
    };

    Reader mainL, mainR;     // mainR is mainL for a mono input
    Reader sidechainL, sidechainR; // sidechainR is sidechainL for a mono sidechain
    float* outL = nullptr;
    float* outR = nullptr;
};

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
    modulationManager->setGainReductionAvailable (true);
    setSettingsTag ("VANTORSETTINGS");
    engine = std::make_unique<VantorDSP>();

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

VantorAudioProcessor::~VantorAudioProcessor()
{
    lockMessageThreadForDestruction();
    engine.reset();
}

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

    if (sampleRate > 0.0)
    {
        SampleRate::instance().setRate (sampleRate);
        // The lookahead buffers grow here, never while any instance processes.
        engine->prepare (sampleRate);
    }

    transportRestarted();
    previousDetectorChoice = getCvParameter (sidechainIndex)->getValue() != 0.0f;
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

    auto value = [this] (int index) { return getCvParameter (index)->getScaledValue(); };
    auto isOn = [&value] (int index) { return value (index) != 0.0f; };
    auto& dsp = *engine;

    if (isOn (bypassIndex))
        dsp.setWetTarget (0.0);
    else if (isOn (auditionIndex))
        dsp.setWetTarget (1.0);
    else
        dsp.setWetTarget (getParameterModulatedValue (dryWetIndex));

    dsp.setOutputGainTarget (value (outGainIndex));
    dsp.setThreshold (value (thresholdIndex));
    dsp.updateKneePointsIfThresholdMoved();
    dsp.setRatio (std::max (1.0f, value (ratioIndex)));
    dsp.setAttack (value (attackIndex));
    dsp.setRelease (value (releaseIndex));
    dsp.setExpand (isOn (expandIndex));
    dsp.setKnee (value (kneeIndex));
    dsp.setColourTarget (value (colourIndex));
    dsp.setAnalysisMode ((int) value (analysisModeIndex));
    dsp.setEnvelopeStyle ((int) value (envelopeStyleIndex));
    dsp.selectColourStage ((int) value (colourModeIndex));
    dsp.setLookahead (value (lookaheadIndex));
    dsp.setSidechainFilter (value (filterIndex), getParameterModulatedValue (filterIndex));
    dsp.setAudition (isOn (auditionIndex));
    dsp.setAutoGain (isOn (agcIndex));
    dsp.setAutoThreshold (isOn (autoThresholdIndex));
    dsp.setPeakDetection (isOn (peakIndex));
}

VantorAudioProcessor::InputMeterState VantorAudioProcessor::getInputMeterState() const noexcept
{
    InputMeterState state;
    state.mainChannels = meterMainChannels.load (std::memory_order_relaxed);
    state.sidechainChannels = meterSidechainChannels.load (std::memory_order_relaxed);

    for (size_t i = 0; i < state.rmsLevels.size(); ++i)
        state.rmsLevels[i] = meterLevels[i].load (std::memory_order_relaxed);

    state.mainIsMultiChannel = meterMainIsMultiChannel.load (std::memory_order_relaxed);
    state.outputIsMultiChannel = meterOutputIsMultiChannel.load (std::memory_order_relaxed);
    return state;
}

//==============================================================================
void VantorAudioProcessor::publishInputLevels (const juce::AudioBuffer<float>& buffer, int mainChannels,
                                               int sidechainChannels)
{
    meterMainChannels.store (mainChannels, std::memory_order_relaxed);
    meterSidechainChannels.store (sidechainChannels, std::memory_order_relaxed);
    meterMainIsMultiChannel.store (mainChannels > 1, std::memory_order_relaxed);
    meterOutputIsMultiChannel.store (getTotalNumOutputChannels() > 1, std::memory_order_relaxed);

    const auto numSamples = buffer.getNumSamples();
    const auto numLevels = std::min ((int) meterLevels.size(), mainChannels + sidechainChannels);

    for (int slot = 0; slot < numLevels; ++slot)
    {
        const auto level = slot < buffer.getNumChannels() && numSamples > 0 ? buffer.getRMSLevel (slot, 0, numSamples)
                                                                             : 0.0f;
        meterLevels[(size_t) slot].store (level, std::memory_order_relaxed);
    }
}

void VantorAudioProcessor::wireEngineToOptions()
{
    engine->setStereoCombine (averageStereoOption->value != 0.0f ? VantorDSP::combineMean : VantorDSP::combineLouder);
    engine->setLimiterEnabled (limiterOption->value != 0.0f);
}

float VantorAudioProcessor::currentGainReduction() const noexcept
{
    const auto g = (float) engine->getCurrentGainDb();
    return -(juce::jlimit (-20.0f, 0.0f, g) / 20.0f);
}

float VantorAudioProcessor::crossFadeWeight (int sample, int numSamples, bool fadeToSidechain) noexcept
{
    // The weight of the main input: it fades out when the detector moves to
    // the sidechain and back in when it returns.
    const auto w = (float) sample / (float) numSamples;
    return fadeToSidechain ? 1.0f - w : w;
}

template <VantorAudioProcessor::DetectorSource source>
void VantorAudioProcessor::processMonoPath (const BlockChannels& ch, int numSamples, bool fadeToSidechain)
{
    ModulationContext context;

    for (int i = 0; i < numSamples; ++i)
    {
        // Every input of the sample is read before the output is written:
        // the output channel may be one of them.
        const auto x = ch.mainL[i];
        const auto sidechain = (ch.sidechainL[i] + ch.sidechainR[i]) / 2.0f;

        context.input = x;
        context.followerInput = sidechain;
        context.gainReduction = currentGainReduction();
        advanceModulation (context);

        float d;

        if constexpr (source == DetectorSource::input)
            d = x;
        else if constexpr (source == DetectorSource::sidechain)
            d = sidechain;
        else
        {
            const auto w = crossFadeWeight (i, numSamples, fadeToSidechain);
            d = (1.0f - w) * sidechain + w * x;
        }

        ch.outL[i] = (float) engine->processSample (x, d);
    }
}

template <VantorAudioProcessor::DetectorSource source>
void VantorAudioProcessor::processStereoPath (const BlockChannels& ch, int numSamples, bool fadeToSidechain)
{
    ModulationContext context;

    for (int i = 0; i < numSamples; ++i)
    {
        // Every input of the sample is read before the outputs are written:
        // with a mono input the second output may be a sidechain channel.
        const auto xL = ch.mainL[i];
        const auto xR = ch.mainR[i];
        const auto scL = ch.sidechainL[i];
        const auto scR = ch.sidechainR[i];

        context.input = (float) (((double) xL + (double) xR) / 2.0);
        context.followerInput = (scL + scR) / 2.0f;
        context.gainReduction = currentGainReduction();
        advanceModulation (context);

        float dL, dR;

        if constexpr (source == DetectorSource::input)
        {
            dL = xL;
            dR = xR;
        }
        else if constexpr (source == DetectorSource::sidechain)
        {
            dL = scL;
            dR = scR;
        }
        else
        {
            const auto w = crossFadeWeight (i, numSamples, fadeToSidechain);
            dL = w * xL + (1.0f - w) * scL;
            dR = w * xR + (1.0f - w) * scR;
        }

        const auto out = engine->processStereoSample ({ xL, xR }, { dL, dR });
        ch.outL[i] = (float) out.left;
        ch.outR[i] = (float) out.right;
    }
}

void VantorAudioProcessor::processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Channel counts come from the buses' cached counts: asking for the whole
    // layout would allocate on the audio thread.
    const auto mainChannels = getChannelCountOfBus (true, 0);
    const auto sidechainChannels = getBusCount (true) >= 2 ? getChannelCountOfBus (true, 1) : 0;
    const auto numSamples = buffer.getNumSamples();
    const auto bufferChannels = buffer.getNumChannels();

    auto readChannel = [&buffer, bufferChannels] (int channel) -> BlockChannels::Reader
    {
        return { channel < bufferChannels ? buffer.getReadPointer (channel) : nullptr };
    };

    BlockChannels channels;

    if (mainChannels > 0)
    {
        channels.mainL = readChannel (0);
        channels.mainR = mainChannels > 1 ? readChannel (1) : channels.mainL;
    }

    // The sidechain's channels follow the main input's in the buffer.
    if (sidechainChannels > 0)
    {
        channels.sidechainL = readChannel (mainChannels);
        channels.sidechainR = sidechainChannels > 1 ? readChannel (mainChannels + 1) : channels.sidechainL;
    }

    publishInputLevels (buffer, mainChannels, sidechainChannels);
    modulationManager->setSidechainAvailable (sidechainChannels > 0);

    const bool monoPath = getTotalNumOutputChannels() == 1;
    const bool choice = getCvParameter (sidechainIndex)->getValue() != 0.0f;
    const bool choiceChanged = choice != previousDetectorChoice;
    previousDetectorChoice = choice;

    wireEngineToOptions();

    if (monoPath && bufferChannels >= 1)
    {
        channels.outL = buffer.getWritePointer (0);

        if (choiceChanged)
            processMonoPath<DetectorSource::crossFade> (channels, numSamples, choice);
        else if (choice)
            processMonoPath<DetectorSource::sidechain> (channels, numSamples, choice);
        else
            processMonoPath<DetectorSource::input> (channels, numSamples, choice);
    }
    else if (! monoPath && bufferChannels >= 2)
    {
        channels.outL = buffer.getWritePointer (0);
        channels.outR = buffer.getWritePointer (1);

        if (choiceChanged)
            processStereoPath<DetectorSource::crossFade> (channels, numSamples, choice);
        else if (choice)
            processStereoPath<DetectorSource::sidechain> (channels, numSamples, choice);
        else
            processStereoPath<DetectorSource::input> (channels, numSamples, choice);
    }

    if (gainReductionParameter != nullptr)
    {
        const auto reduction = (float) (1.0 - CvDecibels::dbToGain (engine->getCurrentGainDb()));

        // A meter the host polls: set without notifying, which would take
        // JUCE's listener lock on the audio thread.
        static_cast<juce::AudioProcessorParameter*> (gainReductionParameter)->setValue (reduction);
    }

    lastProcessTime.store (juce::Time::currentTimeMillis());
}
