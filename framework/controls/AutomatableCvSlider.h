#pragma once

#include "framework/controls/CvSlider.h"

class CvParameter;
class CvModulationPanel;

// A modulator knob: bound to a parameter the modulator owns rather than to a
// processor parameter, so the host reaches it only through a link to one of
// the automation slots, which a right-click on the knob offers.
class AutomatableCvSlider : public CvSlider
{
public:
    AutomatableCvSlider (const juce::String& name, CvParameter* parameter, CvModulationPanel* manager);
    ~AutomatableCvSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;

    CvModulationPanel* const manager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomatableCvSlider)
};
