#pragma once

#include "framework/processor/CvParameterModulationAmp.h"
#include "modulation/PinComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AutomatableCvSlider;
class CvColourScheme;
class CvParameter;
class ModulationComponent;
class ModulationManager;

// One output column of a slot: the output socket cables start from, a
// bipolar "scale" knob that sets how much of the modulator's value reaches
// it, and a name label. The scale has an input socket of its own, which no
// control shows: only a stored connection can reach it.
class ModulationOutput : public juce::Component, public juce::Slider::Listener
{
public:
    ModulationOutput (ModulationManager* manager, ModulationComponent* slot);
    ~ModulationOutput() override;

    // Audio thread: scales the modulator's value and stores it in the socket.
    float setModulatorValue (float modulatorValue) noexcept
    {
        const float output = scale->getScaledValue() * modulatorValue;
        pin.setValue (output);
        return output;
    }

    // Audio thread: the same for a run of values while the scale's socket
    // holds still; outputs receives each output value, the socket the last.
    void setModulatorValues (const float* modulatorValues, float* outputs, int count) noexcept
    {
        const float factor = scale->getScaledValue();

        for (int i = 0; i < count; ++i)
            outputs[i] = factor * modulatorValues[i];

        pin.setValue (outputs[count - 1]);
    }

    void syncKnob();
    void writeState (juce::XmlElement& element) const;
    void readState (const juce::XmlElement& element);
    void setMinimized (bool shouldBeMinimized);
    void applyColourScheme (const CvColourScheme& scheme);
    void setOutputName (const juce::String& name);
    juce::String getOutputName() const;
    void setKnobLookAndFeel (juce::LookAndFeel* lookAndFeel);

    PinComponent* getPin() noexcept { return &pin; }
    CvParameter* getScaleParameter() const noexcept;
    PinComponent* getScalePin() const noexcept;
    AutomatableCvSlider* getScaleKnob() const noexcept { return scaleSlider.get(); }
    juce::Label* getLabel() const noexcept { return label.get(); }
    bool isMinimized() const noexcept { return minimized; }

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void paint (juce::Graphics& g) override;

private:
    void centrePin();

    ModulationManager* manager;
    // Declared before the knob so that the knob, which shows the scale's
    // socket, goes first.
    std::unique_ptr<CvParameterModulationAmp> scale;
    std::unique_ptr<AutomatableCvSlider> scaleSlider;
    PinComponent pin;
    ModulationComponent* slot;
    std::unique_ptr<juce::Label> label;
    bool minimized = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationOutput)
};
