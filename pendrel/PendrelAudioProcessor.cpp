#include "pendrel/PendrelAudioProcessor.h"

#include "framework/dsp/CvSilence.h"
#include "framework/editor/CvPluginEditorWindow.h"
#include "framework/processor/CvParameterBoolean.h"
#include "framework/processor/CvParameterComboBox.h"
#include "framework/processor/CvParameterDryWet.h"
#include "framework/processor/CvParameterPercent.h"
#include "modulation/ModulationManager.h"
#include "pendrel/CvDrubecGainParam.h"
#include "pendrel/CvParameterFilter.h"
#include "pendrel/CvParameterMirrowSpread.h"
#include "pendrel/CvParameterPendrel.h"
#include "pendrel/PendrelAudioProcessorEditor.h"
#include "pendrel/PendrelDSP.h"
#include "pendrel/PendrelSmootherRun.h"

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
    constructionFinished();
}

PendrelAudioProcessor::~PendrelAudioProcessor()
{
    lockMessageThreadForDestruction();
    rightChannel.reset();
    leftChannel.reset();
}

juce::AudioProcessorEditor* PendrelAudioProcessor::createEditor()
{
    return new CvPluginEditorWindow (*this, new PendrelAudioProcessorEditor (*this));
}

bool PendrelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // The delay has two channels: a layout it would play only in part, or
    // with nothing to delay, is refused.
    return layout.inputBuses.size() == 1 && layout.outputBuses.size() == 1
           && isMonoOrStereo (layout.getMainInputChannelSet()) && isMonoOrStereo (layout.getMainOutputChannelSet());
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

    auto* tempoSyncParameter =
        add (tempoSyncIndex, new CvParameterBoolean ("Tempo Sync", 1.0f, "active", "TempoSync"), false);
    tempoSyncParameter->createInputPin (manager, 0.0f, 0.0f);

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

    reportPreparedLatency();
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

    const auto channelValues = readChannelValues();

    leftChannel->setOffsetOn (false);
    updateChannel (*leftChannel, delayTime, channelValues);

    switch ((int) value (spreadModeIndex))
    {
        case offsetSpread:
            rightChannel->setOffset (true, (float) (2.0 * (double) value (delayRightTimeIndex) - 1.0));
            updateChannel (*rightChannel, delayTime, channelValues);
            break;

        case independentSpread:
            rightChannel->setOffsetOn (false);
            updateChannel (*rightChannel, clamp01 (value (delayRightTimeIndex)), channelValues);
            break;

        default:
            rightChannel->setOffsetOn (false);
            updateChannel (*rightChannel, delayTime, channelValues);
            break;
    }
}

PendrelAudioProcessor::ChannelValues PendrelAudioProcessor::readChannelValues() const
{
    auto value = [this] (int index) { return getCvParameter (index)->getScaledValue(); };
    const auto resonance = value (resonanceIndex);

    ChannelValues values;
    values.jitter = value (jitterIndex);
    values.tempoSync = value (tempoSyncIndex) != 0.0f;
    values.feedback = value (feedbackIndex);
    values.cutoff = (double) value (filterIndex);
    values.filterMode = (int) value (filterModeIndex);
    values.resonance = (double) (resonance * resonance * 3.0f + 1.0f);
    values.outputGain = (double) value (outGainIndex);
    return values;
}

void PendrelAudioProcessor::updateChannel (PendrelDSP& channel, float mainValue, const ChannelValues& values)
{
    channel.setMainValue (mainValue);
    channel.setJitterAmount (values.jitter);
    channel.setTempoSyncOn (values.tempoSync);
    channel.setFeedback (values.feedback);
    channel.setCutoffTarget (values.cutoff);
    channel.setFilterMode (values.filterMode);
    channel.setResonance (values.resonance);
    channel.setOutputGainTarget (values.outputGain);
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

template <typename ModulationInput, typename ProcessStretch>
void PendrelAudioProcessor::processBetweenReadings (int numSamples, ModulationInput modulationInputAt,
                                                    ProcessStretch processStretch)
{
    // Per sample, the modulation pass comes first (it may end a control-rate
    // period and read the parameters), then the sound. Only a reading changes
    // the sound's settings, so the sound runs whole stretches from one
    // reading to the next: samples a .. t - 1, then the passes a + 1 .. t,
    // of which only t may read. The passes take the input before the
    // stretch overwrites it.
    if (numSamples <= 0)
        return;

    // Only followers read the contexts: a rack without one gets them unfilled.
    const bool fillContexts = modulationReadsContext();
    ModulationContext contexts[maxStretchLength];

    if (fillContexts)
        contexts[0].input = modulationInputAt (0);

    advanceModulation (contexts[0]);

    for (int start = 0; start < numSamples;)
    {
        const auto end = std::min (numSamples, start + std::min (getPassesUntilModulationTick(), maxStretchLength));
        const auto passes = std::min (end, numSamples - 1) - start;

        if (fillContexts)
            for (int pass = 0; pass < passes; ++pass)
                contexts[pass].input = modulationInputAt (start + 1 + pass);

        processStretch (start, end - start);

        if (passes > 0)
            advanceModulation (contexts, passes);

        start = end;
    }
}

void PendrelAudioProcessor::processMono (juce::AudioBuffer<float>& buffer)
{
    auto* samples = buffer.getWritePointer (0);

    processBetweenReadings (
        buffer.getNumSamples(), [samples] (int i) { return samples[i]; },
        [this, samples] (int start, int n) { processMonoStretch (samples + start, n); });
}

void PendrelAudioProcessor::processStereo (juce::AudioBuffer<float>& buffer)
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // With one input both channels take channel 0 (channel 1 was cleared).
    const bool monoInput = getTotalNumInputChannels() == 1;
    const auto* rightInput = monoInput ? left : right;

    const auto modulationInputAt = [left, right, monoInput] (int i)
    { return monoInput ? left[i] : (float) (((double) left[i] + (double) right[i]) * 0.5); };

    processBetweenReadings (buffer.getNumSamples(), modulationInputAt,
                            [this, left, right, rightInput] (int start, int n)
                            { processStereoStretch (left + start, right + start, rightInput + start, n); });
}

namespace
{
    // A stretch of digital silence whose settings all stand and that finds
    // every channel at rest (PendrelDSP::restsOnSilence) comes out as zeros;
    // each channel is left as the whole way would leave it. False, with
    // nothing changed, when the stretch has to go the whole way.
    bool passSilently (PendrelDSP* const* channels, const PendrelDSP::SteppedSettings* const* settings, int numChannels,
                       const PendrelSmootherRun::Lane* ownerLanes, int numOwnerLanes, const float* const* inputs,
                       int numSamples) noexcept
    {
        for (int i = 0; i < numOwnerLanes; ++i)
            if (! ownerLanes[i].stands)
                return false;

        for (int c = 0; c < numChannels; ++c)
            if (! (settings[c]->gainStands && settings[c]->cutoffStands)
                || ! CvSilence::isDigitalSilence (inputs[c], numSamples) || ! channels[c]->restsOnSilence (numSamples))
                return false;

        for (int c = 0; c < numChannels; ++c)
            channels[c]->passSilence (numSamples);

        return true;
    }

    // Calls process with an accessor for the run's values: one that returns
    // the single value when they all stand still, else one that reads each.
    template <typename Process>
    void withValues (const double* values, bool allEqual, Process&& process)
    {
        if (allEqual)
            process ([value = values[0]] (int) { return value; });
        else
            process ([values] (int i) { return values[i]; });
    }
}

void PendrelAudioProcessor::processMonoStretch (float* samples, int numSamples) noexcept
{
    double gains[maxStretchLength], mixes[maxStretchLength], wetGains[maxStretchLength], dryGains[maxStretchLength];
    float wet[maxStretchLength];

    // Modulation keeps these smoothers gliding: stepped together with the
    // channel's own, their steps overlap.
    PendrelSmootherRun::Lane lanes[] = { { &inputGain, gains, true }, { &dryWet.mixSmoother, mixes, true } };
    PendrelDSP::SteppedSettings settings;
    PendrelDSP* const channels[] = { leftChannel.get() };
    PendrelDSP::SteppedSettings* const allSettings[] = { &settings };
    PendrelDSP::stepSettings (channels, allSettings, 1, lanes, 2, numSamples);
    const float* const inputs[] = { samples };

    // Wet and dry are +0, and so is their mix.
    if (passSilently (channels, allSettings, 1, lanes, 2, inputs, numSamples))
    {
        std::fill (samples, samples + numSamples, 0.0f);
        return;
    }

    withValues (gains, lanes[0].stands,
                [&] (auto gainAt)
                {
                    for (int i = 0; i < numSamples; ++i)
                        wet[i] = (float) ((double) samples[i] * gainAt (i));
                });

    leftChannel->processBlock (wet, wet, settings);
    outputClipper.processBlock (wet, numSamples);

    const bool mixStands = lanes[1].stands;
    dryWet.getGains (mixes, wetGains, dryGains, numSamples, mixStands);

    withValues (wetGains, mixStands,
                [&] (auto wetGainAt)
                {
                    withValues (dryGains, mixStands,
                                [&] (auto dryGainAt)
                                {
                                    for (int i = 0; i < numSamples; ++i)
                                        samples[i] = (float) ((double) wet[i] * wetGainAt (i)
                                                              + (double) samples[i] * dryGainAt (i));
                                });
                });
}

void PendrelAudioProcessor::processStereoStretch (float* left, float* right, const float* rightInput,
                                                  int numSamples) noexcept
{
    double inputGains[maxStretchLength], mixes[maxStretchLength];
    float wetLeft[maxStretchLength], wetRight[maxStretchLength];

    // Modulation keeps these smoothers gliding: stepped together with the
    // channels' own, their steps overlap.
    PendrelSmootherRun::Lane lanes[] = { { &inputGain, inputGains, true }, { &dryWet.mixSmoother, mixes, true } };
    PendrelDSP::SteppedSettings leftSettings, rightSettings;
    PendrelDSP* const channels[] = { leftChannel.get(), rightChannel.get() };
    PendrelDSP::SteppedSettings* const settings[] = { &leftSettings, &rightSettings };
    // The glides the channels' loop filters can take on are left to them:
    // the driven input is made once the gains are all there.
    PendrelDSP::LateSettings late;
    PendrelDSP::stepSettings (channels, settings, 2, lanes, 2, numSamples, late);
    const float* const inputs[] = { left, rightInput };

    if (late.glide.isDone() && passSilently (channels, settings, 2, lanes, 2, inputs, numSamples))
    {
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
        return;
    }

    const auto driveInput = [&]
    {
        withValues (inputGains, lanes[0].stands,
                    [&] (auto gainAt)
                    {
                        for (int i = 0; i < numSamples; ++i)
                        {
                            wetLeft[i] = (float) (gainAt (i) * (double) left[i]);
                            wetRight[i] = (float) (gainAt (i) * (double) rightInput[i]);
                        }
                    });
    };

    late.whenStepped = [] (void* context) { (*static_cast<decltype (driveInput)*> (context))(); };
    late.context = const_cast<void*> (static_cast<const void*> (&driveInput));

    PendrelDSP::processStereoBlock (*leftChannel, wetLeft, wetLeft, leftSettings, *rightChannel, wetRight, wetRight,
                                    rightSettings, late);
    outputClipper.processBlock (wetLeft, numSamples);
    outputClipper.processBlock (wetRight, numSamples);

    // rightInput may be left: both dry samples are read before either is written.
    const auto mixFrame = [&] (int i, PendrelDryWet::Gains gains)
    {
        const auto l = (double) left[i];
        const auto r = (double) rightInput[i];
        left[i] = (float) ((double) wetLeft[i] * gains.wet + l * gains.dry);
        right[i] = (float) ((double) wetRight[i] * gains.wet + r * gains.dry);
    };

    if (lanes[1].stands)
    {
        const auto gains = dryWet.getGains (mixes[0]);

        for (int i = 0; i < numSamples; ++i)
            mixFrame (i, gains);
    }
    else
    {
        // A gliding mix's gains are worked out where they are used, in one pass.
        for (int i = 0; i < numSamples; ++i)
            mixFrame (i, dryWet.getGains (mixes[i]));
    }
}
