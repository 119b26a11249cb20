/*
 * Combines the toggle button with the shared modulator-button code, and lets the plain name
 * parameter mean the shared code's pointer, since both bases declare one.
 */
#pragma once

#include "framework/controls/AutomatableCvButtonGeneric.h"
#include "framework/controls/CvButton.h"

// The toggle-button form of the modulator buttons.
class AutomatableCvButton : public CvButton, public AutomatableCvButtonGeneric
{
public:
    AutomatableCvButton (const juce::String& name, CvParameter* parameter, CvModulationPanel* manager);
    ~AutomatableCvButton() override;

    void mouseDown (const juce::MouseEvent& e) override;

    using AutomatableCvButtonGeneric::parameter;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomatableCvButton)
};
