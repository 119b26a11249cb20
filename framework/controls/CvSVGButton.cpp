#include "framework/controls/CvSVGButton.h"

#include "framework/controls/CvModulationPinPlacement.h"
#include "modulation/PinComponent.h"

CvSVGButton::CvSVGButton (const juce::String& name)
    : juce::DrawableButton (name, juce::DrawableButton::ImageOnButtonBackground), CvParamControl (this)
{
    setClickingTogglesState (true);
}

CvSVGButton::~CvSVGButton()
{
    if (modulationPin != nullptr && modulationPin->getHitArea() == this)
        modulationPin->setHitArea (nullptr);
}

void CvSVGButton::paintOverChildren (juce::Graphics& g)
{
    paintHighlight (g);
}

void CvSVGButton::resized()
{
    juce::DrawableButton::resized();

    if (modulationPin != nullptr && modulationPin->getParentComponent() == this)
        modulationPin->setTopLeftPosition (CvModulationPinPlacement::forButton (*modulationPin, getWidth(), getHeight()));
}

void CvSVGButton::attachModulationPin (PinComponent* pin)
{
    modulationPin = pin;

    if (pin == nullptr)
        return;

    CvModulationPinPlacement::adopt (*this, *pin);
    pin->setHitArea (this);
    resized();
}
