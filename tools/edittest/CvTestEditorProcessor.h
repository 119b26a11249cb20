#pragma once

#include "framework/processor/CvPluginProcessor.h"

// A small product on the framework for the editor's tests and benchmark: a
// modulatable gain knob, a choice, a modulatable switch, a bar, a parameter
// the host never sees, and the sixteen automation slots. Its block runs the
// modulation pass on every sample and applies the gain, so an open editor has
// moving modulation to show.
class CvTestEditorProcessor : public CvPluginProcessor
{
public:
    enum
    {
        gainIndex = 0,
        modeIndex,
        enableIndex,
        widthIndex,
        hiddenIndex,
        numProductParameters
    };

    // Without modulation the product has no modulation manager and no panel.
    explicit CvTestEditorProcessor (bool withModulation = true);
    ~CvTestEditorProcessor() override;

    const juce::String getName() const override { return "Corvane Edittest"; }
    void prepareToPlay (double sampleRate, int) override { setSharedSampleRate (sampleRate); }
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    int getNumModulationParameters() override { return 16; }

    void createParameters() override;
    void processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
};
