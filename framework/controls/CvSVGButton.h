#pragma once

#include "framework/controls/CvParamControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CvModulationSocket;

// A toggle drawn as an image over the look-and-feel's button background,
// bound to a parameter.
class CvSVGButton : public juce::DrawableButton, public CvParamControl
{
public:
    explicit CvSVGButton (const juce::String& name);
    ~CvSVGButton() override;

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void attachModulationPin (CvModulationSocket* pin);
    CvModulationSocket* getModulationPin() const noexcept { return modulationPin; }

protected:
    CvModulationSocket* modulationPin = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvSVGButton)
};
