#pragma once

#include "framework/processor/CvPluginProcessor.h"

#include <array>
#include <atomic>
#include <memory>

class CvKestrumOptionEnableDisplay;
class CvKestrumOptionAverageStereoAnalysis;
class CvKestrumOptionLimiter;
class VantorDSP;

// Kestrum, the dynamics processor.
class VantorAudioProcessor : public CvPluginProcessor
{
public:
    // Fixed parameter indices, shared by the DSP reads, the editor and the state.
    enum ParameterIndex
    {
        dryWetIndex = 0,
        outGainIndex,
        agcIndex,
        analysisModeIndex,
        peakIndex,
        thresholdIndex,
        autoThresholdIndex,
        ratioIndex,
        expandIndex,
        kneeIndex,
        attackIndex,
        releaseIndex,
        envelopeStyleIndex,
        colourIndex,
        colourModeIndex,
        filterIndex,
        bypassIndex,
        sidechainIndex,
        lookaheadIndex,
        auditionIndex,
        visualizerModeIndex,
        numProductParameters
    };

    VantorAudioProcessor();
    ~VantorAudioProcessor() override;

    const juce::String getName() const override { return "Corvane Kestrum"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    void createParameters() override;
    void createProductOptions() override;
    int getNumModulationParameters() override { return 16; }
    void pluginVersionLoaded (const juce::String&) override {}
    void stateLoaded() override;
    void processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void updateLatency() override;
    void updateParameters() override;
    bool readingFollowsTime() const noexcept override;

    // What the last block measured at the inputs, for the editor's meters and
    // input selector: main channels first, then the sidechain's.
    struct InputMeterState
    {
        int mainChannels = 0;
        int sidechainChannels = 0;
        std::array<float, 4> rmsLevels {};
        bool mainIsMultiChannel = false;
        bool outputIsMultiChannel = false;
    };

    // Any thread; the values of two consecutive blocks may mix.
    InputMeterState getInputMeterState() const noexcept;

    VantorDSP* getEngine() const noexcept { return engine.get(); }
    juce::int64 getLastProcessTime() const noexcept { return lastProcessTime.load(); }
    juce::AudioParameterFloat* getGainReductionParameter() const noexcept { return gainReductionParameter; }

    CvKestrumOptionEnableDisplay* getEnableDisplayOption() const noexcept { return enableDisplayOption; }
    CvKestrumOptionAverageStereoAnalysis* getAverageStereoOption() const noexcept { return averageStereoOption; }
    CvKestrumOptionLimiter* getLimiterOption() const noexcept { return limiterOption; }

private:
    enum class DetectorSource
    {
        input,
        sidechain,
        crossFade
    };

    // The block's channels as the engine reads them; a missing channel reads
    // as silence.
    struct BlockChannels;

    static BusesProperties kestrumBuses();

    void publishInputLevels (const juce::AudioBuffer<float>& buffer, int mainChannels, int sidechainChannels);
    void wireEngineToOptions();
    float currentGainReduction() const noexcept;

    template <DetectorSource source, bool stereo>
    void processPath (const BlockChannels& channels, int numSamples, bool fadeToSidechain, bool louderSidechainSample);

    // Minus the reduction in dB, clamped to -20..0, over 20: 0..1.
    static float gainReductionFor (float gainDb) noexcept { return -(juce::jlimit (-20.0f, 0.0f, gainDb) / 20.0f); }
    static float rmsLevel (const float* data, int numSamples) noexcept;
    // A stretch of a block channel from start on; a missing one reads silence.
    const float* stretchOf (const float* channel, int start) const noexcept;

    static float crossFadeWeight (int sample, int numSamples, bool fadeToSidechain) noexcept;

    std::unique_ptr<VantorDSP> engine;

    // Scratch of one stretch between parameter readings (at most 100 samples).
    static constexpr int maxStretch = 128;
    std::array<ModulationContext, maxStretch> stretchContexts {};
    std::array<float, maxStretch> stretchDetectorL {}, stretchDetectorR {}, stretchGainDb {};
    const std::array<float, maxStretch> silence {};
    std::atomic<int> meterMainChannels { 0 };
    std::atomic<int> meterSidechainChannels { 0 };
    std::array<std::atomic<float>, 4> meterLevels {};
    std::atomic<bool> meterMainIsMultiChannel { false };
    std::atomic<bool> meterOutputIsMultiChannel { false };

    juce::AudioParameterFloat* gainReductionParameter = nullptr;
    bool previousDetectorChoice = false;
    // Set where the lookahead starts rather than changes (construction,
    // preparation, a loaded state); the next parameter reading takes it up.
    std::atomic<bool> lookaheadStarts { true };
    std::atomic<juce::int64> lastProcessTime { 0 };
    double currentSampleRate = 44100.0;
    CvKestrumOptionEnableDisplay* enableDisplayOption = nullptr;
    CvKestrumOptionAverageStereoAnalysis* averageStereoOption = nullptr;
    CvKestrumOptionLimiter* limiterOption = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorAudioProcessor)
};
