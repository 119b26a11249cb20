/*
 * Supplies a concrete processor with four known parameters and counters that tests can read after
 * driving it. The constructor builds the modulation manager and runs the framework's setup,
 * createParameters fills the parameter list, and the audio and transport overrides count their
 * calls. Tests reach parameters through the index enum, so the enum and the order in
 * createParameters have to agree.
 */
#pragma once

#include "framework/processor/CvParameter.h"
#include "framework/processor/CvParameterBoolean.h"
#include "framework/processor/CvParameterComboBox.h"
#include "framework/processor/CvPluginProcessor.h"
#include "modulation/ModulationManager.h"

// A small product on the framework: its block passes the input through
// unchanged, so tests see exactly what the framework's driver does.
class TestProduct : public CvPluginProcessor
{
public:
    using Buses = BusesProperties;

    enum
    {
        mixIndex = 0,
        modeIndex,
        hiddenIndex,
        levelIndex,
        numProductParameters
    };

    // The count includes the four fixed parameters and should not be below 4; asking for 21 adds
    // 17 extra ones.
    explicit TestProduct (BusesProperties buses = defaultBuses(), int productParameterCount = numProductParameters)
        : CvPluginProcessor (buses),
          extraParameters (productParameterCount - numProductParameters)
    {
        // An override cannot be reached from the base class constructor, so the setup calls stand
        // in this body, by which time extraParameters is set too.
        modulationManager = std::make_unique<ModulationManager> (this);
        setSettingsTag ("TESTSETTINGS");
        initialise();
        updateParameters();
    }

    static BusesProperties defaultBuses()
    {
        return BusesProperties()
            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
            .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    const juce::String getName() const override { return "Corvane Testproduct"; }
    void prepareToPlay (double sampleRate, int) override { setSharedSampleRate (sampleRate); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    void createParameters() override
    {
        auto passThrough = [] (double x) { return x; };
        // "Mix" is the displayed name and "DryWet" the attribute name in saved states.
        parameters.push_back (new CvParameter ("Mix", 0.5f, passThrough, passThrough, "", "DryWet"));

        auto* mode = new CvParameterComboBox ("Mode", 0.0f, 3, "Mode");
        parameters.push_back (mode);

        auto* hidden = new CvParameterBoolean ("Hidden", 0.0f, "", "Hidden");
        // Keeps the parameter in the framework's list but out of the host's.
        hidden->notAutomatable = true;
        parameters.push_back (hidden);

        parameters.push_back (new CvParameter (
            "Level", 0.25f, [] (double x) { return 100.0 * x; }, [] (double r) { return r / 100.0; }, "", "Level"));

        // Added last, so that the enum's indices hold for any count.
        for (int i = 0; i < extraParameters; ++i)
            parameters.push_back (new CvParameter ("Extra " + juce::String (i), 0.0f, passThrough, passThrough, "",
                                                   "Extra" + juce::String (i)));

        // Items are addressed through the parameter's index, so the parameter must already be in
        // the list.
        setComboBoxItemName (modeIndex, 0, "Linked");
        setComboBoxItemName (modeIndex, 1, "Offset");
        setComboBoxItemName (modeIndex, 2, "Independent");
    }

    int getNumModulationParameters() override { return 16; }

    // Keeps the pointer but not the value; repeated calls add repeated entries.
    void parameterValueSet (CvParameter* parameter, float) override { valueSetCalls.add (parameter); }
    void updateLatency() override { setLatency (latencyToSet); }
    void transportRestarted() override
    {
        ++restarts;
        CvPluginProcessor::transportRestarted();
    }
    // The processed path inverts its input, so tests can tell it from the dry path.
    void processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++processedBlocks;
        buffer.applyGain (-1.0f);
    }
    void processBypassedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++dryBlocks;
        CvPluginProcessor::processBypassedBlock (buffer, midi);
    }

    const int extraParameters;
    int latencyToSet = 0;
    int restarts = 0;
    int processedBlocks = 0;
    int dryBlocks = 0;
    juce::Array<CvParameter*> valueSetCalls;
};
