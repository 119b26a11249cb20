#include "framework/controls/AutomatableCvSlider.h"

#include "framework/controls/AutomatableCvButtonGeneric.h"
#include "framework/processor/CvParameter.h"

AutomatableCvSlider::AutomatableCvSlider (const juce::String& name, CvParameter* boundParameter,
                                          CvModulationPanel* modulationPanel)
    : CvSlider (name),
      manager (modulationPanel)
{
    parameter = boundParameter;

    if (parameter != nullptr)
        parameter->control = this;
}

AutomatableCvSlider::~AutomatableCvSlider()
{
    AutomatableCvButtonGeneric::forgetControl (manager, parameter, this);
}

void AutomatableCvSlider::mouseDown (const juce::MouseEvent& e)
{
    // A right-click only tells the slot's menu which knob it is about; it
    // must not move the knob.
    if (AutomatableCvButtonGeneric::recordRightClick (manager, parameter, e))
        return;

    CvSlider::mouseDown (e);
}
