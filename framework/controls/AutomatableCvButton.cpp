/*
 * Binds a toggle button to a modulator's parameter and hands right-button presses to the
 * modulation panel before the button's own handling sees them.
 */
#include "framework/controls/AutomatableCvButton.h"

AutomatableCvButton::AutomatableCvButton (const juce::String& name, CvParameter* boundParameter,
                                          CvModulationPanel* modulationPanel)
    : CvButton (name),
      AutomatableCvButtonGeneric (this, boundParameter, modulationPanel)
{
    // The two bases hold separate pointers; CvButton's code reads this one.
    CvParamControl::parameter = boundParameter;
}

AutomatableCvButton::~AutomatableCvButton()
{
    forgetControl (manager, parameter, this);
}

void AutomatableCvButton::mouseDown (const juce::MouseEvent& e)
{
    if (recordRightClick (manager, parameter, e))
        return;

    CvButton::mouseDown (e);
}
