/*
 * Connects the host to the engine: it builds the parameters and options, passes their values on,
 * and runs audio blocks through modulation and engine together. For a block, processAudioBlock
 * maps the bus channels, publishes the input meters, hands over the options and picks a
 * processPath instance by channel layout and detector source. processPath then alternates
 * stretches of engine work with the modulation passes that belong to them. Relaxed atomics carry
 * the meter levels to other threads, while a release/acquire flag tells the next parameter reading
 * that a loaded state or a new preparation restarts the lookahead.
 */
#include "kestrum/VantorAudioProcessor.h"

#include "framework/editor/CvPluginEditorWindow.h"
#include "kestrum/VantorAudioProcessorEditor.h"

#include "framework/dsp/CvDecibels.h"
#include "framework/dsp/CvSilence.h"
#include "framework/dsp/SampleRate.h"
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
#include "modulation/ModulationManager.h"

#include <algorithm>
#include <cmath>

// The channels of one block as processPath sees them. The pointers lead into the host's buffer, so
// an output can share memory with an input, and they hold for that block alone.
struct VantorAudioProcessor::BlockChannels
{
    // Reads as silence when the channel is missing.
    struct Reader
    {
        const float* data = nullptr;

        float operator[] (int i) const noexcept { return data != nullptr ? data[i] : 0.0f; }
    };

    Reader mainL, mainR;           // mainR is mainL for a mono input
    Reader sidechainL, sidechainR; // sidechainR is sidechainL for a mono sidechain
    // The mono path writes outL alone and leaves outR null.
    float* outL = nullptr;
    float* outR = nullptr;
};

VantorAudioProcessor::BusesProperties VantorAudioProcessor::kestrumBuses()
{
    // The sidechain must stay the second input bus: isBusesLayoutSupported and processAudioBlock
    // ask for it as input bus 1.
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true);
}

VantorAudioProcessor::VantorAudioProcessor()
    : CvPluginProcessor (kestrumBuses())
{
    lastProcessTime.store (juce::Time::currentTimeMillis());
    auto manager = std::make_unique<ModulationManager> (this);
    manager->setGainReductionAvailable (true);
    manager->setSidechainOffered (true);
    // The manager has to be in its member before createParameters runs, which passes it to the
    // parameters with a socket.
    modulationManager = std::move (manager);
    setSettingsTag ("VANTORSETTINGS");
    // Made before updateParameters and publishReadings are called below, since both go through
    // this pointer.
    engine = std::make_unique<VantorDSP>();

    initialise();
    updateParameters();
    engine->publishReadings();

    if (getIsAAX())
    {
        // Exists for AAX hosts alone. addParameter takes ownership; the plain pointer is kept so
        // that processAudioBlock can write the meter value when it is set.
        gainReductionParameter = new juce::AudioParameterFloat (
            juce::ParameterID ("reduction", 1), "Gain Reduction", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
            juce::AudioParameterFloatAttributes().withCategory (
                juce::AudioProcessorParameter::compressorLimiterGainReductionMeter));
        addParameter (gainReductionParameter);
    }

    constructionFinished();
}

VantorAudioProcessor::~VantorAudioProcessor()
{
    lockMessageThreadForDestruction();
    // Released by hand, so that the engine goes before the remaining members and the base class.
    engine.reset();
}

juce::AudioProcessorEditor* VantorAudioProcessor::createEditor()
{
    return new CvPluginEditorWindow (*this, new VantorAudioProcessorEditor (*this));
}

bool VantorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout.inputBuses.size() > 2 || layout.outputBuses.size() > 1)
        return false;

    const int mainIn = layout.getMainInputChannels();
    const int mainOut = layout.getMainOutputChannels();
    // A layout with a single input bus counts as having no sidechain channels.
    const int sidechain = layout.inputBuses.size() > 1 ? layout.getNumChannels (true, 1) : 0;

    auto isPlayable = [] (const juce::AudioChannelSet& set) { return set.isDisabled() || isMonoOrStereo (set); };

    // Mono in with stereo out is accepted, stereo in with mono out is not. The main sets must also
    // be disabled, mono or stereo, while the sidechain is checked by its channel count alone.
    return mainIn <= 2 && sidechain <= 2 && mainOut <= 2 && ! (mainIn == 2 && mainOut == 1)
           && isPlayable (layout.getMainInputChannelSet()) && isPlayable (layout.getMainOutputChannelSet());
}

// Builds the product parameters and stores them under their index constants. The item names come
// last, because the combo boxes they belong to must exist by then.
void VantorAudioProcessor::createParameters()
{
    // Sized before the first add, which assigns by index and does not grow the container.
    parameters.assign (numProductParameters, nullptr);
    auto* manager = modulationManager.get();

    auto add = [this, manager] (int index, CvParameter* parameter, bool socket, float x, float y)
    {
        parameters[(size_t) index] = parameter;

        // x and y count only with a socket; the calls without one pass 0 for both.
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
         new CvParameter ("Release", 0.29924032f, CvMappingCurves::releaseToReal, CvMappingCurves::releaseToNormalised,
                          "ms", "Release"),
         true, 0.5f, 0.95f);

    // The lookahead decides the latency that updateLatency reports; it gets no modulation socket
    // and is marked as not automatable.
    auto* lookahead = add (lookaheadIndex,
                           new CvParameter ("Lookahead", 0.0f, CvMappingCurves::lookaheadToReal,
                                            CvMappingCurves::lookaheadToNormalised, "ms", "Lookahead"),
                           false, 0.0f, 0.0f);
    lookahead->notAutomatable = true;

    add (kneeIndex,
         new CvParameter ("Knee", 0.0f, CvMappingCurves::kneeToReal, CvMappingCurves::kneeToNormalised, "dB", "Knee"),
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

    // The number after the default matches the length of the name list further down: 6 here, then
    // 4 envelope styles, 2 sidechain choices, 7 colour modes and 4 visualizer modes. A new item
    // needs both places changed.
    add (analysisModeIndex, new CvParameterComboBox ("Analysis Mode", 0.0f, 6, "AnalysisMode"), false, 0.0f, 0.0f);
    add (envelopeStyleIndex, new CvParameterComboBox ("Env. Style", 0.0f, 4, "EnvStyle"), false, 0.0f, 0.0f);

    auto* sidechain =
        add (sidechainIndex, new CvParameterComboBox ("Sidechain", 0.0f, 2, "Sidechain"), false, 0.0f, 0.0f);
    sidechain->notAutomatable = true;

    add (colourModeIndex, new CvParameterComboBox ("Color Mode", 0.0f, 7, "ColorMode"), false, 0.0f, 0.0f);

    auto* visualizer = add (visualizerModeIndex, new CvParameterComboBox ("Visualizer Mode", 0.0f, 4, "VisualizerMode"),
                            false, 0.0f, 0.0f);
    visualizer->notAutomatable = true;
    visualizer->randomizable = false;

    // The order within these lists is binding. updateParameters passes the chosen modes on as
    // numbers, so a name moved here would label a different mode.
    const juce::StringArray analysisModes {
        "Amplitude", "Quietness", "Brightness", "Darkness", "Noisiness", "Tonalness"
    };
    const juce::StringArray envelopeStyles { "Classic", "Goopy", "Quick", "Extreme" };
    const juce::StringArray colourModes { "Contrast", "Saturation", "Low-Pass", "High-Pass",
                                          "Auto LP",  "Auto HP",    "Bitcrush" };
    const juce::StringArray sidechainChoices { "Input", "Sidechain" };
    const juce::StringArray visualizerModes { "80dB", "40dB", "24dB", "16dB" };

    const std::pair<int, const juce::StringArray*> itemTexts[] = { { analysisModeIndex, &analysisModes },
                                                                   { envelopeStyleIndex, &envelopeStyles },
                                                                   { colourModeIndex, &colourModes },
                                                                   { sidechainIndex, &sidechainChoices },
                                                                   { visualizerModeIndex, &visualizerModes } };

    for (const auto& [index, names] : itemTexts)
        for (int item = 0; item < names->size(); ++item)
            setComboBoxItemName (index, item, (*names)[item]);
}

// The pointers go into options and are kept as members too, because the audio code reads the
// stereo and limiter values through them for each block.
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
    // Raised before updateParameters, which takes the flag down and starts the engine's lookahead
    // at the parameter's value instead of going through setLookahead.
    lookaheadStarts.store (true, std::memory_order_release);
    const bool usableRate = SampleRate::isUsable (sampleRate);
    // An unusable rate leaves the previous one in place for the latency calculation, and the
    // engine is then not prepared anew.
    currentSampleRate = usableRate ? sampleRate : currentSampleRate;
    updateParameters();
    updateTempo();
    setSharedSampleRate (sampleRate);

    // The lookahead buffers grow here, never while any instance processes.
    if (usableRate)
        engine->prepare (sampleRate);

    transportRestarted();
    // Takes the present choice as the previous one, so that the first block after preparation runs
    // without a cross-fade unless the choice changes before it.
    previousDetectorChoice = getCvParameter (sidechainIndex)->getValue() != 0.0f;
    engine->publishReadings();
    reportPreparedLatency();
}

void VantorAudioProcessor::updateLatency()
{
    // Exactly the whole delay the engine gives the main signal.
    setLatency (DelayLine::wholeSamples (getCvParameter (lookaheadIndex)->getScaledValue(), currentSampleRate));
}

// Copies the parameter values into the engine, so both must exist before the first call. The order
// of the setters matters in places: the threshold goes in before the knee points are refreshed
// from it.
void VantorAudioProcessor::updateParameters()
{
    applyModulationControls();

    // Without a sidechain bus the detector always listens to the input.
    auto* sidechain = getCvParameter (sidechainIndex);

    // The parameter itself is put back to 0, not just the local reading, because processAudioBlock
    // picks its detector source from the same value.
    if (getBusCount (true) < 2 && sidechain->getValue() != 0.0f)
        sidechain->setValue (0.0f);

    auto value = [this] (int index) { return getCvParameter (index)->getScaledValue(); };
    auto isOn = [&value] (int index) { return value (index) != 0.0f; };
    auto& dsp = *engine;

    // Bypass outranks audition, and audition outranks the mix. With both switches on the wet
    // target is 0; with audition alone it is 1; the modulated dry/wet value counts only when both
    // are off.
    if (isOn (bypassIndex))
        dsp.setWetTarget (0.0);
    else if (isOn (auditionIndex))
        dsp.setWetTarget (1.0);
    else
        dsp.setWetTarget (getParameterModulatedValue (dryWetIndex));

    dsp.setOutputGainTarget (value (outGainIndex));
    dsp.setThreshold (value (thresholdIndex));
    dsp.updateKneePointsIfThresholdMoved();
    // The engine never gets a ratio below 1 from here: a scaled value of 0.5 arrives as 1.
    dsp.setRatio (std::max (1.0f, value (ratioIndex)));
    dsp.setAttack (value (attackIndex));
    dsp.setRelease (value (releaseIndex));
    dsp.setExpand (isOn (expandIndex));
    dsp.setKnee (value (kneeIndex));
    dsp.setColourTarget (value (colourIndex));
    dsp.setAnalysisMode ((int) value (analysisModeIndex));
    dsp.setEnvelopeStyle ((int) value (envelopeStyleIndex));
    dsp.selectColourStage ((int) value (colourModeIndex));

    // A loaded state sets the parameters before it raises the flag: whoever
    // sees the flag also sees the lookahead it brought. (Read before it is
    // cleared: the flag is nearly always down.)
    if (lookaheadStarts.load (std::memory_order_relaxed) && lookaheadStarts.exchange (false, std::memory_order_acquire))
        dsp.startLookaheadAt (value (lookaheadIndex));
    else
        dsp.setLookahead (value (lookaheadIndex));

    dsp.setSidechainFilter (value (filterIndex), getParameterModulatedValue (filterIndex));
    dsp.setAudition (isOn (auditionIndex));
    dsp.setAutoGain (isOn (agcIndex));
    dsp.setAutoThreshold (isOn (autoThresholdIndex));
    dsp.setPeakDetection (isOn (peakIndex));
}

// True while the lookahead flag still waits for updateParameters to take it down, or while the
// engine itself reports that its reading follows time.
bool VantorAudioProcessor::readingFollowsTime() const noexcept
{
    // A loaded state's lookahead starts at a reading, whatever else changed.
    return lookaheadStarts.load (std::memory_order_relaxed) || engine->readingFollowsTime();
}

// Any thread, the audio thread possibly in a block: the engine is left to the
// next parameter reading.
void VantorAudioProcessor::stateLoaded()
{
    // The release pairs with the acquire exchange in updateParameters: the reading that takes the
    // flag down also sees the parameter values stored before it was raised.
    lookaheadStarts.store (true, std::memory_order_release);
}

// Copies the meter atomics one after the other without a lock, so a snapshot taken while a block
// publishes may mix values from two blocks.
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
// The RMS of a channel as JUCE's buffer works it out (float squares summed in
// double), with four running sums so that the additions need not wait for
// one another.
float VantorAudioProcessor::rmsLevel (const float* data, int numSamples) noexcept
{
    // Digital silence sums to 0, and telling it costs a fraction of summing.
    if (CvSilence::isDigitalSilence (data, numSamples))
        return 0.0f;

    double sums[4] {};
    int i = 0;

    // Lane 0 sums samples 0, 4, 8 and so on, lane 1 samples 1, 5, 9. Of 10 samples the loop takes
    // 8, and the last two go to lane 0 below.
    for (; i + 4 <= numSamples; i += 4)
        for (int lane = 0; lane < 4; ++lane)
            sums[lane] += data[i + lane] * data[i + lane];

    for (; i < numSamples; ++i)
        sums[0] += data[i] * data[i];

    // Divides by the sample count, which must therefore be above 0; publishInputLevels checks that
    // before it calls.
    return (float) std::sqrt (((sums[0] + sums[1]) + (sums[2] + sums[3])) / numSamples);
}

// Must run before the engine, which writes its outputs over the buffer's first channels. The slots
// follow the buffer: main channels first, then the sidechain. With a mono main input and a stereo
// sidechain, slot 0 is the main input and slots 1 and 2 are the sidechain pair.
void VantorAudioProcessor::publishInputLevels (const juce::AudioBuffer<float>& buffer, int mainChannels,
                                               int sidechainChannels)
{
    meterMainChannels.store (mainChannels, std::memory_order_relaxed);
    meterSidechainChannels.store (sidechainChannels, std::memory_order_relaxed);
    meterMainIsMultiChannel.store (mainChannels > 1, std::memory_order_relaxed);
    meterOutputIsMultiChannel.store (getTotalNumOutputChannels() > 1, std::memory_order_relaxed);

    const auto numSamples = buffer.getNumSamples();
    // Limited to the slots there are. Slots past this count keep their earlier level, so a reader
    // has to go by the published channel counts.
    const auto numLevels = std::min ((int) meterLevels.size(), mainChannels + sidechainChannels);

    for (int slot = 0; slot < numLevels; ++slot)
    {
        // (A channel that arrived silent sums to 0: the driver told it already.)
        const auto level = slot < buffer.getNumChannels() && numSamples > 0 && ! isInputChannelSilent (slot)
                               ? rmsLevel (buffer.getReadPointer (slot), numSamples)
                               : 0.0f;
        meterLevels[(size_t) slot].store (level, std::memory_order_relaxed);
    }
}

// Runs in every block ahead of the engine's work, so an option changed in between takes effect
// with the next block.
void VantorAudioProcessor::wireEngineToOptions()
{
    engine->setStereoCombine (averageStereoOption->value != 0.0f ? VantorDSP::combineMean : VantorDSP::combineLouder);
    engine->setLimiterEnabled (limiterOption->value != 0.0f);
}

float VantorAudioProcessor::currentGainReduction() const noexcept
{
    return gainReductionFor ((float) engine->getCurrentGainDb());
}

// The fade spans exactly one block. With 4 samples and a move to the sidechain, the main input
// weighs 1, 0.75, 0.5 and 0.25, and the next block runs on the sidechain alone.
float VantorAudioProcessor::crossFadeWeight (int sample, int numSamples, bool fadeToSidechain) noexcept
{
    // The weight of the main input: it fades out when the detector moves to
    // the sidechain and back in when it returns.
    const auto w = (float) sample / (float) numSamples;
    return fadeToSidechain ? 1.0f - w : w;
}

// A null channel yields the start of the silence array whatever the offset, so that array has to
// hold at least one whole stretch.
const float* VantorAudioProcessor::stretchOf (const float* channel, int start) const noexcept
{
    return channel != nullptr ? channel + start : silence.data();
}

// The modulation pass of a sample comes before the engine's turn on it; a
// pass re-reads the parameters only every 100th time. So the engine runs
// whole stretches up to the sample whose pass re-reads them, and the passes
// of the stretch follow, each with the gain reduction the engine had reached
// at its sample: the same order of events as one sample after the other.
template <VantorAudioProcessor::DetectorSource source, bool stereo>
void VantorAudioProcessor::processPath (const BlockChannels& ch, int numSamples, bool fadeToSidechain,
                                        bool louderSidechainSample)
{
    // A sample's context; its inputs must be read before the engine writes
    // that sample's outputs over them.
    auto contextAt = [&ch] (int i)
    {
        ModulationContext context;
        const auto xL = ch.mainL[i];

        if constexpr (stereo)
            context.input = (float) (((double) xL + (double) ch.mainR[i]) / 2.0);
        else
            context.input = xL;

        // A mono sidechain has the same channel in both readers, so the mean is that channel;
        // without a sidechain it is 0.
        context.followerInput = (ch.sidechainL[i] + ch.sidechainR[i]) / 2.0f;
        return context;
    };

    // Sample 0 is read ahead of the loop, so an empty block has to leave here.
    if (numSamples <= 0)
        return;

    // Only followers read the contexts: a rack without one gets them unfilled.
    const bool fillContexts = modulationReadsContext();

    if (fillContexts)
    {
        // The pass for sample 0 runs before the engine has done any work in this block; it carries
        // the gain reduction with which the previous block ended.
        stretchContexts[0] = contextAt (0);
        stretchContexts[0].gainReduction = currentGainReduction();
    }

    advanceModulation (stretchContexts.data(), 1);

    for (int start = 0; start < numSamples;)
    {
        // The shortest of three limits: the rest of the block, the passes left until the
        // parameters are re-read, and the stretch capacity. With 480 samples left and 37 passes to
        // go, the stretch is at most 37 long. The pass count must be at least 1, or the loop would
        // not move on.
        const auto length = std::min ({ numSamples - start, getPassesUntilModulationTick(), maxStretch });
        const auto end = start + length;
        // The stretch covers samples start to end - 1, but its passes belong to samples start + 1
        // to end. The block's last stretch has no sample at end and gets one pass fewer. For 10
        // samples split 6 and 4, the first stretch has 6 passes (samples 1 to 6) and the second
        // has 3 (samples 7 to 9).
        const auto passes = std::min (end, numSamples - 1) - start;

        if (fillContexts)
            for (int k = 0; k < passes; ++k)
                stretchContexts[(size_t) k] = contextAt (start + 1 + k);

        const auto* xL = stretchOf (ch.mainL.data, start);
        const auto* xR = stretchOf (ch.mainR.data, start);
        const float* dL = nullptr;
        const float* dR = nullptr;

        // With the input as source the engine reads the main channels directly. The other sources
        // are first worked out into the stretch buffers, sample by sample.
        if constexpr (source == DetectorSource::input)
        {
            dL = xL;
            dR = xR;
        }
        else
        {
            for (int k = 0; k < length; ++k)
            {
                const auto i = start + k;
                const auto scL = ch.sidechainL[i];
                const auto scR = ch.sidechainR[i];

                if constexpr (! stereo)
                {
                    if (louderSidechainSample)
                    {
                        // The pair the stereo road would hear, as the stereo
                        // combine reduces it.
                        auto pairL = scL, pairR = scR;

                        // The fade is applied to each channel before the pair is reduced, because
                        // the louder channel of the mixture need not be the louder one of the
                        // sidechain.
                        if constexpr (source == DetectorSource::crossFade)
                        {
                            const auto w = crossFadeWeight (i, numSamples, fadeToSidechain);
                            pairL = w * ch.mainL[i] + (1.0f - w) * scL;
                            pairR = w * ch.mainR[i] + (1.0f - w) * scR;
                        }

                        stretchDetectorL[(size_t) k] = (float) VantorDSP::combineLouder (pairL, pairR);
                        continue;
                    }

                    const auto sidechain = (scL + scR) / 2.0f;

                    if constexpr (source == DetectorSource::sidechain)
                    {
                        stretchDetectorL[(size_t) k] = sidechain;
                    }
                    else
                    {
                        const auto w = crossFadeWeight (i, numSamples, fadeToSidechain);
                        stretchDetectorL[(size_t) k] = (1.0f - w) * sidechain + w * ch.mainL[i];
                    }
                }
                else if constexpr (source == DetectorSource::sidechain)
                {
                    stretchDetectorL[(size_t) k] = scL;
                    stretchDetectorR[(size_t) k] = scR;
                }
                else
                {
                    const auto w = crossFadeWeight (i, numSamples, fadeToSidechain);
                    stretchDetectorL[(size_t) k] = w * ch.mainL[i] + (1.0f - w) * scL;
                    stretchDetectorR[(size_t) k] = w * ch.mainR[i] + (1.0f - w) * scR;
                }
            }

            dL = stretchDetectorL.data();
            dR = stretchDetectorR.data();
        }

        // Besides the audio, the engine leaves its gain for each sample of the stretch in
        // stretchGainDb, from which the contexts below are completed.
        if constexpr (stereo)
            engine->processStereoBlock (xL, xR, dL, dR, ch.outL + start, ch.outR + start, stretchGainDb.data(), length);
        else
            engine->processMonoBlock (xL, dL, ch.outL + start, stretchGainDb.data(), length);

        // Entry k is the context of sample start + 1 + k and takes the gain reached at sample
        // start + k, one sample earlier, as if the samples had been handled one by one.
        if (fillContexts)
            for (int k = 0; k < passes; ++k)
                stretchContexts[(size_t) k].gainReduction = gainReductionFor (stretchGainDb[(size_t) k]);

        // Follows the engine call because the last of these passes may re-read the parameters; new
        // values then apply from sample end onwards and leave the finished stretch alone.
        advanceModulation (stretchContexts.data(), passes);
        start = end;
    }
}

// Processes the buffer in place. Meter levels, sidechain availability, options and the silence
// hint are settled before the path runs, and the engine's readings are published after it.
void VantorAudioProcessor::processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Channel counts come from the buses' cached counts: asking for the whole
    // layout would allocate on the audio thread.
    const auto mainChannels = getChannelCountOfBus (true, 0);
    const auto sidechainChannels = getBusCount (true) >= 2 ? getChannelCountOfBus (true, 1) : 0;
    const auto numSamples = buffer.getNumSamples();
    const auto bufferChannels = buffer.getNumChannels();

    // A bus may count more channels than the buffer holds. Such a channel gets a null reader and
    // is heard as silence instead of being read out of range.
    auto readChannel = [&buffer, bufferChannels] (int channel) -> BlockChannels::Reader
    { return { channel < bufferChannels ? buffer.getReadPointer (channel) : nullptr }; };

    BlockChannels channels;

    if (mainChannels > 0)
    {
        channels.mainL = readChannel (0);
        channels.mainR = mainChannels > 1 ? readChannel (1) : channels.mainL;
    }

    // The sidechain's channels follow the main input's in the buffer.
    if (sidechainChannels > 0)
    {
        // With a stereo main input the sidechain starts at buffer channel 2, with a mono one at
        // channel 1, and a mono sidechain serves as both sides.
        channels.sidechainL = readChannel (mainChannels);
        channels.sidechainR = sidechainChannels > 1 ? readChannel (mainChannels + 1) : channels.sidechainL;
    }

    publishInputLevels (buffer, mainChannels, sidechainChannels);
    ModulationManager::of (*this)->setSidechainAvailable (sidechainChannels > 0);

    const bool monoPath = getTotalNumOutputChannels() == 1;
    const bool choice = getCvParameter (sidechainIndex)->getValue() != 0.0f;
    // A change of source turns just this block into a cross-fade: the choice is stored at once, so
    // the next block finds both equal and runs on the new source alone.
    const bool choiceChanged = choice != previousDetectorChoice;
    previousDetectorChoice = choice;

    wireEngineToOptions();

    // One main channel that is not silent clears the flag, and without a main channel it starts
    // out false.
    bool mainSilent = mainChannels > 0;

    for (int channel = 0; channel < mainChannels; ++channel)
        mainSilent = mainSilent && isInputChannelSilent (channel);

    engine->setMainInputKnownSilent (mainSilent);

    // One main input channel feeding two outputs: the stereo road would run
    // the same input twice through per-channel state (filter glides, a stereo
    // detector pair heard in audition) and let the outputs drift apart. The
    // channel is processed once and both outputs carry it; a stereo sidechain
    // is heard as the stereo combine reduces its pair.
    const bool oneInputTwoOutputs = ! monoPath && mainChannels == 1 && bufferChannels >= 2;

    if ((monoPath && bufferChannels >= 1) || oneInputTwoOutputs)
    {
        channels.outL = buffer.getWritePointer (0);
        // Needed only where the mean would differ: a mono sidechain has two equal sides, and with
        // the averaging option on processPath's plain mean is already the wanted value.
        const bool louder = oneInputTwoOutputs && sidechainChannels > 1 && averageStereoOption->value == 0.0f;

        // Source and channel count are template arguments, so the sample loops in processPath
        // carry no run-time test for them. The choice is passed along as the direction of the
        // fade.
        if (choiceChanged)
            processPath<DetectorSource::crossFade, false> (channels, numSamples, choice, louder);
        else if (choice)
            processPath<DetectorSource::sidechain, false> (channels, numSamples, choice, louder);
        else
            processPath<DetectorSource::input, false> (channels, numSamples, choice, louder);

        // Only now: the second output's buffer channel may carry a sidechain
        // channel the block has been reading.
        if (oneInputTwoOutputs)
        {
            std::copy (channels.outL, channels.outL + numSamples, buffer.getWritePointer (1));
            // The engine ran one channel, so the right side's meters are taken from the left
            // before publishReadings passes them on.
            engine->mirrorLeftMeters();
        }
    }
    else if (! monoPath && bufferChannels >= 2)
    {
        channels.outL = buffer.getWritePointer (0);
        channels.outR = buffer.getWritePointer (1);

        if (choiceChanged)
            processPath<DetectorSource::crossFade, true> (channels, numSamples, choice, false);
        else if (choice)
            processPath<DetectorSource::sidechain, true> (channels, numSamples, choice, false);
        else
            processPath<DetectorSource::input, true> (channels, numSamples, choice, false);
    }

    // The hint holds for this block alone and is taken back, so that it cannot outlast the input
    // it described.
    engine->setMainInputKnownSilent (false);
    engine->publishReadings();

    if (gainReductionParameter != nullptr)
    {
        // The host's meter shows the share of the amplitude taken away: 0 dB gives 0, -20 dB gives
        // 0.9.
        const auto reduction = (float) (1.0 - CvDecibels::dbToGain (engine->getCurrentGainDb()));

        // A meter the host polls: set without notifying, which would take
        // JUCE's listener lock on the audio thread.
        static_cast<juce::AudioProcessorParameter*> (gainReductionParameter)->setValue (reduction);
    }

    lastProcessTime.store (juce::Time::currentTimeMillis());
}
