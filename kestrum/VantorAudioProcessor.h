#pragma once

#include "framework/processor/CvPluginProcessor.h"

class CvKestrumOptionEnableDisplay;
class CvKestrumOptionAverageStereoAnalysis;
class CvKestrumOptionLimiter;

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
    void processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void updateLatency() override;
    void updateParameters() override;

    juce::int64 getLastProcessTime() const noexcept { return lastProcessTime.load(); }
    juce::AudioParameterFloat* getGainReductionParameter() const noexcept { return gainReductionParameter; }

    CvKestrumOptionEnableDisplay* getEnableDisplayOption() const noexcept { return enableDisplayOption; }
    CvKestrumOptionAverageStereoAnalysis* getAverageStereoOption() const noexcept { return averageStereoOption; }
    CvKestrumOptionLimiter* getLimiterOption() const noexcept { return limiterOption; }

private:
    static BusesProperties kestrumBuses();

    juce::AudioParameterFloat* gainReductionParameter = nullptr;
    bool previousDetectorChoice = false;
    std::atomic<juce::int64> lastProcessTime { 0 };
    bool hasSidechainBus = false;
    double currentSampleRate = 44100.0;
    CvKestrumOptionEnableDisplay* enableDisplayOption = nullptr;
    CvKestrumOptionAverageStereoAnalysis* averageStereoOption = nullptr;
    CvKestrumOptionLimiter* limiterOption = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorAudioProcessor)
};
