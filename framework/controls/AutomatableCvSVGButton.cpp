/*
 * Gives the image toggle the same parameter binding, right-click handling and teardown as the
 * plain modulator toggle.
 */
#include "framework/controls/AutomatableCvSVGButton.h"

AutomatableCvSVGButton::AutomatableCvSVGButton (const juce::String& name, CvParameter* boundParameter,
                                                CvModulationPanel* modulationPanel)
    : CvSVGButton (name),
      AutomatableCvButtonGeneric (this, boundParameter, modulationPanel)
{
    CvParamControl::parameter = boundParameter;
}

AutomatableCvSVGButton::~AutomatableCvSVGButton()
{
    // The pointers live in a base class, so they are still valid in this destructor.
    forgetControl (manager, parameter, this);
}

void AutomatableCvSVGButton::mouseDown (const juce::MouseEvent& e)
{
    if (recordRightClick (manager, parameter, e))
        return;

    CvSVGButton::mouseDown (e);
}
