/*
 * Declares the delay's processor, which turns parameter and tempo changes into settings for two
 * delay channels and runs audio blocks through them. Settings are gathered once into a
 * ChannelValues and handed to the channels, so both work from the same reading. Blocks take a mono
 * or a stereo path, and both paths work in short stretches.
 */
#pragma once

#include "framework/dsp/CvParameterSmoother.h"
#include "framework/processor/CvPluginProcessor.h"
#include "pendrel/PendrelDryWet.h"
#include "pendrel/PendrelShaper.h"
#include "pendrel/PendrelTapWindows.h"

#include <memory>

class CvParameterFilter;
class PendrelDSP;

// Pendrel, the stereo delay.
class PendrelAudioProcessor : public CvPluginProcessor
{
public:
    // The editor's face table binds controls by these numbers, so inserting an entry shifts all
    // those after it. Counting from 0 makes numProductParameters the total, 12.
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
    // Defined out of line because PendrelDSP is only forward-declared here, and unique_ptr needs
    // the complete type where it deletes the channels.
    ~PendrelAudioProcessor() override;

    const juce::String getName() const override { return "Corvane Pendrel"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    double getTailLengthSeconds() const override { return 100.0; }
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    void createParameters() override;
    void createProductOptions() override {}
    int getNumModulationParameters() override { return 16; }
    void pluginVersionLoaded (const juce::String&) override {}
    void processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void updateParameters() override;
    void updateTempo() override;

    // The delay channels, for inspection (null only while constructing).
    PendrelDSP* getLeftChannel() const noexcept { return leftChannel.get(); }
    PendrelDSP* getRightChannel() const noexcept { return rightChannel.get(); }

private:
    // Longest stretch of samples the block loops hand on in one piece.
    static constexpr int maxStretchLength = PendrelTapWindows::maxRunLength;

    // The settings both channels take alike, read once per reading.
    struct ChannelValues
    {
        float jitter, feedback;
        bool tempoSync;
        double cutoff, resonance, outputGain;
        int filterMode;
    };

    ChannelValues readChannelValues() const;
    // Static, so a channel's settings can come only from the arguments; mainValue is passed apart
    // from the shared values because it may differ between the sides.
    static void updateChannel (PendrelDSP& channel, float mainValue, const ChannelValues& values);
    void processMono (juce::AudioBuffer<float>& buffer);
    void processStereo (juce::AudioBuffer<float>& buffer);

    void processMonoStretch (float* samples, int numSamples) noexcept;
    void processStereoStretch (float* left, float* right, const float* rightInput, int numSamples) noexcept;

    template <typename ModulationInput, typename ProcessStretch>
    void processBetweenReadings (int numSamples, ModulationInput modulationInputAt, ProcessStretch processStretch);

    PendrelDryWet dryWet;
    PendrelTapWindows tapWindows;
    std::unique_ptr<PendrelDSP> leftChannel, rightChannel;
    PendrelShaper outputClipper { PendrelShaper::hardClip };
    CvParameterSmoother inputGain { 1.0, 0.01 };
    // A raw pointer that owns nothing here and stays null until it is assigned.
    CvParameterFilter* cutoffParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendrelAudioProcessor)
};
