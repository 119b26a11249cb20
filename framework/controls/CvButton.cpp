/*
 * Keeps a toggle and its parameter in step: a user's change goes out as 1 or 0, and the
 * parameter's scaled value comes back as on for anything but zero. The modulation socket is only
 * borrowed, so its placement, repainting and release go through CvModulationPinPlacement.
 */
#include "framework/controls/CvButton.h"

#include "framework/controls/CvModulationPinPlacement.h"
#include "framework/processor/CvModulationSocket.h"
#include "framework/processor/CvParameter.h"

CvButton::CvButton (const juce::String& name)
    : juce::ToggleButton (name),
      CvParamControl (this)
{
}

CvButton::~CvButton()
{
    // The socket must not keep a deleted button as its hit area.
    CvModulationPinPlacement::releaseFromButton (*this, modulationPin);
}

void CvButton::paintOverChildren (juce::Graphics& g)
{
    paintHighlight (g);
}

void CvButton::resized()
{
    juce::ToggleButton::resized();
    CvModulationPinPlacement::placeOnButton (*this, modulationPin);
}

void CvButton::attachModulationPin (CvModulationSocket* pin)
{
    CvModulationPinPlacement::attachToButton (*this, modulationPin, pin);
}

void CvButton::writeToParameter()
{
    writeUserValue (getToggleState() ? 1.0f : 0.0f);
}

void CvButton::updateFromParameter()
{
    if (parameter == nullptr)
        return;

    const auto on = parameter->getScaledValue (false) != 0.0f;
    CvModulationPinPlacement::repaintIfModulated (*this, modulationPin);
    // Silent, so that following the parameter does not set off the listeners a click would.
    setToggleState (on, juce::dontSendNotification);
}

void CvButton::internalClickCallback (const juce::ModifierKeys& modifiers)
{
    if (modifiers.isCommandDown() && modifiers.isCtrlDown() && modifiers.isAltDown())
        return;

    juce::ToggleButton::internalClickCallback (modifiers);
}
