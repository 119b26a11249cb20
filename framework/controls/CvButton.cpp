#include "framework/controls/CvButton.h"

#include "framework/controls/CvModulationPinPlacement.h"
#include "framework/processor/CvParameter.h"
#include "modulation/PinComponent.h"

CvButton::CvButton (const juce::String& name)
    : juce::ToggleButton (name), CvParamControl (this)
{
}

CvButton::~CvButton()
{
    if (modulationPin != nullptr && modulationPin->getHitArea() == this)
        modulationPin->setHitArea (nullptr);
}

void CvButton::paintOverChildren (juce::Graphics& g)
{
    paintHighlight (g);
}

void CvButton::resized()
{
    juce::ToggleButton::resized();

    if (modulationPin != nullptr && modulationPin->getParentComponent() == this)
        modulationPin->setTopLeftPosition (CvModulationPinPlacement::forButton (*modulationPin, getWidth(), getHeight()));
}

void CvButton::attachModulationPin (PinComponent* pin)
{
    modulationPin = pin;

    if (pin == nullptr)
        return;

    CvModulationPinPlacement::adopt (*this, *pin);
    pin->setHitArea (this);
    resized();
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
    setToggleState (on, juce::dontSendNotification);
}

void CvButton::internalClickCallback (const juce::ModifierKeys& modifiers)
{
    if (modifiers.isCommandDown() && modifiers.isCtrlDown() && modifiers.isAltDown())
        return;

    juce::ToggleButton::internalClickCallback (modifiers);
}
