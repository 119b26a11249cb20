#include "framework/controls/CvModulationPinPlacement.h"

#include "modulation/PinComponent.h"

juce::Point<int> CvModulationPinPlacement::forSlider (const PinComponent& pin, int w, int h)
{
    const auto pw = (float) pin.getWidth();
    const auto ph = (float) pin.getHeight();

    if (pin.placementX >= 0.0f)
        return { (int) ((float) (w - pin.getWidth()) * pin.placementX),
                 (int) ((float) (h - pin.getHeight()) * pin.placementY) };

    return { (int) (-0.4f * pw), (int) ((float) h - 0.6f * ph) };
}

juce::Point<int> CvModulationPinPlacement::forButton (const PinComponent& pin, int w, int h)
{
    const auto pw = (float) pin.getWidth();
    const auto ph = (float) pin.getHeight();
    const auto x = pin.placementX > 0.5f ? (float) w - 0.6f * pw : -0.4f * pw;

    return { (int) x, (int) ((float) h - 0.6f * ph) };
}

void CvModulationPinPlacement::adopt (juce::Component& control, PinComponent& pin)
{
    const auto wasVisible = pin.isVisible();
    control.addChildComponent (pin);
    pin.setVisible (wasVisible);
}

void CvModulationPinPlacement::repaintIfModulated (juce::Component& control, PinComponent* pin)
{
    if (pin == nullptr)
        return;

    const auto refreshRequested = pin->takeRefreshRequest();

    if (pin->getValue() != 0.0f || refreshRequested)
        control.repaint();
}

void CvModulationPinPlacement::attachToButton (juce::Component& button, PinComponent*& attached, PinComponent* pin)
{
    attached = pin;

    if (pin == nullptr)
        return;

    adopt (button, *pin);
    pin->setHitArea (&button);
    placeOnButton (button, pin);
}

void CvModulationPinPlacement::placeOnButton (const juce::Component& button, PinComponent* pin)
{
    if (pin != nullptr && pin->getParentComponent() == &button)
        pin->setTopLeftPosition (forButton (*pin, button.getWidth(), button.getHeight()));
}

void CvModulationPinPlacement::releaseFromButton (const juce::Component& button, PinComponent* pin)
{
    if (pin != nullptr && pin->getHitArea() == &button)
        pin->setHitArea (nullptr);
}
