#pragma once

#include "framework/processor/CvParameter.h"
#include "modulation/CvMinimizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AutomatableCvSlider;
class CvColourScheme;
class CvParameterLabel;
class ModulationManager;
class Modulator;

// One knob of a modulator panel: the parameter's name above a rotary knob and
// its value text below. The column owns the knob's parameter, which is never a
// host parameter: the modulator saves it by name, and the host reaches it only
// through a link to an automation slot. Minimized, the column keeps only the
// knob's socket and the name's first letter.
class ModulationSlider : public juce::Slider::Listener, public CvMinimizableComponent
{
public:
    ModulationSlider (const juce::String& name, const juce::String& unit, CvParameter::Mapping toReal,
                      CvParameter::Mapping toNormalised, float defaultNormalised, int width, Modulator* modulator,
                      ModulationManager* manager);
    ~ModulationSlider() override;

    void setMinimized (bool shouldBeMinimized) override;
    // Takes the knob's value and automation link from the modulator's
    // "sliders" element, matched by name.
    void readState (const juce::XmlElement& sliders);
    void applyColourScheme (const CvColourScheme* scheme);

    void sliderValueChanged (juce::Slider* slider) override;

    CvParameter* getParameter() const noexcept { return parameter.get(); }
    AutomatableCvSlider* getKnob() const noexcept { return knob.get(); }
    CvParameterLabel* getValueLabel() const noexcept { return valueLabel.get(); }
    juce::Label* getNameLabel() const noexcept { return nameLabel.get(); }
    juce::Label* getInitialLabel() const noexcept { return initialLabel.get(); }

protected:
    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::Label> initialLabel;
    // Declared before the knob: the knob refers to it until it is gone.
    std::unique_ptr<CvParameter> parameter;
    std::unique_ptr<AutomatableCvSlider> knob;
    std::unique_ptr<CvParameterLabel> valueLabel;
    ModulationManager* manager;

private:
    void showValueText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationSlider)
};

// The same column drawn as a thin vertical bar, for a threshold.
class ModulationThreshSlider : public ModulationSlider
{
public:
    ModulationThreshSlider (const juce::String& name, const juce::String& unit, Modulator* modulator,
                            ModulationManager* manager);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationThreshSlider)
};
