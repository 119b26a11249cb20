#pragma once

#include "framework/controls/AutomatableCvButtonGeneric.h"
#include "framework/controls/CvSVGButton.h"

// A modulator's image toggle (sync, bipolar, trigger modes ...), linkable to
// an automation slot like the knobs.
class AutomatableCvSVGButton : public CvSVGButton, public AutomatableCvButtonGeneric
{
public:
    AutomatableCvSVGButton (const juce::String& name, CvParameter* parameter, CvModulationPanel* manager);
    ~AutomatableCvSVGButton() override;

    void mouseDown (const juce::MouseEvent& e) override;

    // Both bases name the parameter; they always hold the same one.
    using AutomatableCvButtonGeneric::parameter;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomatableCvSVGButton)
};
