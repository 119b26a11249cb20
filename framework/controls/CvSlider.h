#pragma once

#include "framework/controls/CvParamControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CvModulationSocket;

// A knob or bar bound to one parameter. User edits go to the parameter at
// once (through the editor's listener); the parameter reaches the slider only
// when the editor polls it, and never while the user holds it.
class CvSlider : public juce::Slider, public CvParamControl
{
public:
    explicit CvSlider (const juce::String& name);

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // Follows the parameter; called by the editor's poll.
    virtual void updateFromParameter();

    // Shows the parameter's modulation socket as a child; the parameter keeps it.
    void attachModulationPin (CvModulationSocket* pin);
    CvModulationSocket* getModulationPin() const noexcept { return modulationPin; }
    // Draws the value from the middle: for knobs whose middle is neutral. A
    // knob whose meaning changes with a mode may turn it off again.
    void setBipolarDisplay (bool shouldBeBipolar = true);
    bool isBipolarDisplay() const noexcept { return bipolarDisplay; }
    void writeToParameter();

protected:
    void placeModulationPin();

    CvModulationSocket* modulationPin = nullptr;
    bool bipolarDisplay = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvSlider)
};
