#pragma once

#include "framework/controls/CvParamControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CvModulationSocket;

// An on/off toggle bound to a parameter. It shows the modulated state, so a
// switch that a modulator turns on reads "on" while its stored value is off.
class CvButton : public juce::ToggleButton, public CvParamControl
{
public:
    explicit CvButton (const juce::String& name);
    ~CvButton() override;

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // Shows the parameter's modulation socket as a child; a cable dropped
    // anywhere on the button reaches it.
    void attachModulationPin (CvModulationSocket* pin);
    CvModulationSocket* getModulationPin() const noexcept { return modulationPin; }
    void writeToParameter();
    void updateFromParameter();

protected:
    // Command, Ctrl and Alt together swallow the click.
    void internalClickCallback (const juce::ModifierKeys& modifiers) override;

    CvModulationSocket* modulationPin = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvButton)
};
