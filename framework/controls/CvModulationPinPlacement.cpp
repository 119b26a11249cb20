/*
 * Computes where a modulation socket sits on its control and manages the tie between sockets and
 * buttons. Attaching stores the pointer, makes the socket a child, sets the hit area and then
 * places it; a resize repeats only the placing. Placing and releasing first check that the socket
 * still belongs to this button.
 */
#include "framework/controls/CvModulationPinPlacement.h"

#include "framework/processor/CvModulationSocket.h"

juce::Point<int> CvModulationPinPlacement::forSlider (CvModulationSocket& pin, int w, int h)
{
    const auto& component = pin.getComponent();
    const auto pw = (float) component.getWidth();
    const auto ph = (float) component.getHeight();

    // The fraction applies to the free room: a socket 20 wide on a control 100 wide with placement
    // 0.5 lands at x 40.
    if (pin.getPlacementX() >= 0.0f)
        return { (int) ((float) (w - component.getWidth()) * pin.getPlacementX()),
                 (int) ((float) (h - component.getHeight()) * pin.getPlacementY()) };

    // A 20 by 20 socket on a control 50 high lands at -8, 38, so it overhangs by 8 on the left and
    // below.
    return { (int) (-0.4f * pw), (int) ((float) h - 0.6f * ph) };
}

juce::Point<int> CvModulationPinPlacement::forButton (CvModulationSocket& pin, int w, int h)
{
    const auto& component = pin.getComponent();
    const auto pw = (float) component.getWidth();
    const auto ph = (float) component.getHeight();
    const auto x = pin.getPlacementX() > 0.5f ? (float) w - 0.6f * pw : -0.4f * pw;

    return { (int) x, (int) ((float) h - 0.6f * ph) };
}

void CvModulationPinPlacement::adopt (juce::Component& control, CvModulationSocket& pin)
{
    auto& component = pin.getComponent();
    const auto wasVisible = component.isVisible();
    control.addChildComponent (component);
    component.setVisible (wasVisible);
}

void CvModulationPinPlacement::repaintIfModulated (juce::Component& control, CvModulationSocket* pin)
{
    if (pin == nullptr)
        return;

    // Taken before the test, since inside the condition a non-zero value would skip the call.
    const auto refreshRequested = pin->takeRefreshRequest();

    if (pin->getValue() != 0.0f || refreshRequested)
        control.repaint();
}

void CvModulationPinPlacement::attachToButton (juce::Component& button, CvModulationSocket*& attached,
                                               CvModulationSocket* pin)
{
    attached = pin;

    if (pin == nullptr)
        return;

    adopt (button, *pin);
    pin->setHitArea (&button);
    placeOnButton (button, pin);
}

void CvModulationPinPlacement::placeOnButton (const juce::Component& button, CvModulationSocket* pin)
{
    // A socket that has moved to another parent is not this button's to place.
    if (pin != nullptr && pin->getComponent().getParentComponent() == &button)
        pin->getComponent().setTopLeftPosition (forButton (*pin, button.getWidth(), button.getHeight()));
}

void CvModulationPinPlacement::releaseFromButton (const juce::Component& button, CvModulationSocket* pin)
{
    if (pin != nullptr && pin->getHitArea() == &button)
        pin->setHitArea (nullptr);
}
