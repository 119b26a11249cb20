#pragma once

#include "framework/processor/CvPluginProcessor.h"

class CvParameterFilter;

// Pendrel, the stereo delay.
class PendrelAudioProcessor : public CvPluginProcessor
{
public:
    enum ParameterIndex
    {
        dryWetIndex = 0,
        driveIndex,
        outGainIndex,
        delayTimeIndex,
        spreadModeIndex,
        delayRightTimeIndex,
        tempoSyncIndex,
        feedbackIndex,
        jitterIndex,
        filterIndex,
        resonanceIndex,
        filterModeIndex,
        numProductParameters
    };

    PendrelAudioProcessor();
    ~PendrelAudioProcessor() override;

    const juce::String getName() const override { return "Corvane Pendrel"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    double getTailLengthSeconds() const override { return 100.0; }
    juce::AudioProcessorEditor* createEditor() override;

    void createParameters() override;
    void createProductOptions() override {}
    int getNumModulationParameters() override { return 16; }
    void pluginVersionLoaded (const juce::String&) override {}
    void processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void updateParameters() override;

private:
    CvParameterFilter* cutoffParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendrelAudioProcessor)
};
