/*
 * Moves values between a slider and its parameter without conversion, so both must use the same
 * scale. Wheel edits notify listeners synchronously, while updateFromParameter sets the slider
 * silently, which keeps polled values from coming back as user edits. An attached modulation pin
 * follows the slider's size and enabled state.
 */
#include "framework/controls/CvSlider.h"

#include "framework/controls/CvModulationPinPlacement.h"
#include "framework/processor/CvModulationSocket.h"
#include "framework/processor/CvParameter.h"

namespace
{
    // One wheel notch (deltaY 0.1) moves 1.5 % of the range; the command key
    // makes it ten times finer.
    constexpr double wheelStepPerDelta = 0.15;
    constexpr double fineWheelFactor = 0.1;
    // A parameter closer than this to the slider leaves it where it is, so an
    // idle editor does not repaint.
    constexpr float followTolerance = 0.001f;
}

CvSlider::CvSlider (const juce::String& name)
    : juce::Slider (name),
      CvParamControl (this)
{
}

void CvSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isAnyMouseButtonDown() || ! isEnabled() || std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
        return;

    // The step is taken along the slider's length, not in value units, so a skewed range still
    // moves evenly on screen; a reversed wheel is turned back first.
    auto step = wheelStepPerDelta * (double) (wheel.isReversed ? -wheel.deltaY : wheel.deltaY);

    if (e.mods.isCommandDown())
        step *= fineWheelFactor;

    const auto value = getValue();
    const auto target = proportionOfLengthToValue (valueToProportionOfLength (value) + step);

    if (target == value)
        return;

    // At least one interval, or snapping could swallow a small notch: on a linear 0 to 10 range
    // with interval 1, a deltaY of 0.1 takes 5 to a target of 5.15, and this makes it 6.
    const auto change = juce::jmax (getInterval(), std::abs (target - value));
    const auto newValue = value + (target > value ? change : -change);
    setValue (snapValue (newValue, juce::Slider::absoluteDrag), juce::sendNotificationSync);
}

void CvSlider::enablementChanged()
{
    if (modulationPin != nullptr)
    {
        modulationPin->setSocketEnabled (isEnabled());
        modulationPin->getComponent().repaint();
    }

    repaint();
    juce::Slider::enablementChanged();
}

void CvSlider::paintOverChildren (juce::Graphics& g)
{
    paintHighlight (g);
}

void CvSlider::resized()
{
    juce::Slider::resized();
    placeModulationPin();
}

void CvSlider::updateFromParameter()
{
    if (parameter == nullptr)
        return;

    const auto value = parameter->getValue();

    // While the mouse holds the slider, the pin's repaint below is skipped as well.
    if (isMouseButtonDown())
        return;

    if (std::abs ((float) getValue() - value) > followTolerance)
        setValue (value, juce::dontSendNotification);

    CvModulationPinPlacement::repaintIfModulated (*this, modulationPin);
}

void CvSlider::attachModulationPin (CvModulationSocket* pin)
{
    modulationPin = pin;

    if (pin == nullptr)
        return;

    // Adopted before it is placed, since placeModulationPin leaves a pin alone unless this slider
    // is its parent.
    CvModulationPinPlacement::adopt (*this, *pin);
    placeModulationPin();
}

void CvSlider::setBipolarDisplay (bool shouldBeBipolar)
{
    if (bipolarDisplay == shouldBeBipolar)
        return;

    bipolarDisplay = shouldBeBipolar;
    repaint();
}

void CvSlider::writeToParameter()
{
    if (parameter != nullptr)
        parameter->setValueFromUI ((float) getValue());
}

void CvSlider::placeModulationPin()
{
    if (modulationPin != nullptr && modulationPin->getComponent().getParentComponent() == this)
        modulationPin->getComponent().setTopLeftPosition (
            CvModulationPinPlacement::forSlider (*modulationPin, getWidth(), getHeight()));
}
