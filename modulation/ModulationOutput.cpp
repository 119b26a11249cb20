/*
 * Ties a scale parameter, the knob that edits it and the output socket into one column. The
 * parameter holds the authoritative amount: knob moves reach it through sliderValueChanged,
 * syncKnob carries its value back to the knob, and the state is written from it. The inline
 * setters in the header multiply the modulator's value by that scale and leave the result in the
 * socket. Minimizing changes only the layout, never the scale.
 */
#include "modulation/ModulationOutput.h"

#include "framework/controls/AutomatableCvSlider.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvNumberText.h"
#include "framework/processor/CvParameterModulationAmp.h"
#include "modulation/ModulationComponent.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationStateValues.h"
#include "modulation/PinComponent.h"

#include <cmath>

namespace
{
    constexpr int columnWidth = 30;
    constexpr int minimizedWidth = 14;
    constexpr int minimizedHeight = 30;
    constexpr float fullScale = 1.0f;
    // Smaller differences are left alone: with the knob at 0.50, a parameter at 0.505 does not
    // move it, one at 0.52 does.
    constexpr double followTolerance = 0.01;
    // Lies outside the knob's 0 to 1 range, so readState can tell a missing scale from a stored
    // one by exact comparison.
    constexpr double absentScale = -999.0;
} // namespace

ModulationOutput::ModulationOutput (ModulationManager* m, ModulationComponent* owningSlot)
    : manager (m),
      pin (m, owningSlot),
      slot (owningSlot)
{
    scale = std::make_unique<CvParameterModulationAmp> (fullScale);
    // The socket has to exist before it can be marked as a modulator control below.
    scale->createInputPin (manager, 0.5f, 1.0f);

    if (auto* scalePin = PinComponent::of (scale->getInputPin()))
        scalePin->isModulatorControl = true;

    scale->notAutomatable = true;

    // Sized before anything is placed, because the socket, knob and label bounds all derive from
    // the column's size.
    setSize (columnWidth, owningSlot != nullptr ? owningSlot->getHeight() : 80);

    scaleSlider = std::make_unique<AutomatableCvSlider> ("scale", scale.get(), manager);
    scaleSlider->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    scaleSlider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    scaleSlider->setRange (0.0, 1.0, 0.0);
    scaleSlider->setValue (fullScale, juce::sendNotificationAsync);
    scaleSlider->setDoubleClickReturnValue (true, fullScale);

    centrePin();
    // A column 30 wide gives a 24 x 24 knob with 3 pixels free on either side.
    const int knobSize = getWidth() - 6;
    scaleSlider->setBounds (3, pin.getBottom() + 3, knobSize, knobSize);
    scaleSlider->addListener (this);

    label = std::make_unique<juce::Label>();
    label->setFont (juce::Font (12.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colours::black);
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    label->setBounds (3, (int) (getHeight() - 12 - 3), getWidth() - 6, (int) (getWidth() * 0.2));

    addAndMakeVisible (*scaleSlider);
    addAndMakeVisible (pin);
    addAndMakeVisible (*label);

    // The socket's visibility follows the panel, not this column.
    pin.setVisible (manager == nullptr || manager->isModulationVisible());
}

ModulationOutput::~ModulationOutput()
{
    // The look is borrowed through a raw pointer, so the knob lets go of it, and of this listener,
    // before it is destroyed.
    scaleSlider->removeListener (this);
    scaleSlider->setLookAndFeel (nullptr);
}

CvParameter* ModulationOutput::getScaleParameter() const noexcept
{
    return scale.get();
}

PinComponent* ModulationOutput::getScalePin() const noexcept
{
    return PinComponent::of (scale->getInputPin());
}

void ModulationOutput::centrePin()
{
    pin.setTopLeftPosition ((int) (getWidth() * 0.5f - pin.getWidth() * 0.5f), 3);
}

void ModulationOutput::syncKnob()
{
    // While the user holds the knob it leads; following the parameter now would pull it away from
    // the mouse.
    if (scaleSlider->isMouseButtonDown())
        return;

    const double value = scale->getValue();

    if (std::abs (scaleSlider->getValue() - value) > followTolerance)
        scaleSlider->setValue (value, juce::dontSendNotification);
}

void ModulationOutput::writeState (juce::XmlElement& element) const
{
    // The knob's position as its parameter holds it: the host may save on its
    // own thread, where the knob itself must not be read.
    element.setAttribute ("scale", CvNumberText::stateNumber (scale->getValue()));

    if (scale->modulationSlot != nullptr)
        element.setAttribute ("automationIndex", scale->modulationSlot->slotIndex);
}

void ModulationOutput::readState (const juce::XmlElement& element)
{
    const double stored = ModulationStateValues::readNumber (element, "scale", absentScale);

    if (stored != absentScale)
    {
        // Out-of-range numbers are clamped: a stored 1.5 becomes 1, a stored -0.2 becomes 0.
        const auto value = (float) juce::jlimit (0.0, 1.0, stored);
        // Set directly as well as through the knob, whose notification arrives only later.
        scale->setValue (value);
        scaleSlider->setValue (value, juce::sendNotificationAsync);
    }

    // Runs even when no scale was stored, and after the value is set, so that a restored link has
    // the last word.
    manager->restoreAutomationLink (scale.get(), element);
}

void ModulationOutput::setMinimized (bool shouldBeMinimized)
{
    minimized = shouldBeMinimized;

    if (minimized)
    {
        setSize (minimizedWidth, minimizedHeight);
        // Wider than the column but centred on it: -5 plus half of 24 is 7, the middle of 14.
        label->setBounds (-5, 20, 24, 8);
        scaleSlider->setVisible (false);
    }
    else
    {
        // The height comes back from the slot; without one, the column keeps its present height.
        setSize (columnWidth, slot != nullptr ? slot->getHeight() : getHeight());
        label->setBounds (3, (int) (getHeight() - 15), getWidth() - 6, 8);
        scaleSlider->setVisible (true);
    }

    // Last, since the socket's position depends on the width just set.
    centrePin();
}

void ModulationOutput::applyColourScheme (const CvColourScheme& scheme)
{
    label->setColour (juce::Label::textColourId, scheme.getTextColour());
    label->setColour (juce::Label::textWhenEditingColourId, scheme.getTextColour());
}

void ModulationOutput::setOutputName (const juce::String& name)
{
    label->setText (name, juce::dontSendNotification);
}

juce::String ModulationOutput::getOutputName() const
{
    return label->getText();
}

void ModulationOutput::setKnobLookAndFeel (juce::LookAndFeel* look)
{
    scaleSlider->setLookAndFeel (look);
}

void ModulationOutput::sliderValueChanged (juce::Slider* slider)
{
    if (slider == scaleSlider.get())
        scale->setValueFromKnob ((float) scaleSlider->getValue());
}

void ModulationOutput::sliderDragStarted (juce::Slider*)
{
    // Only a linked scale has a slot to tell; the begin here pairs with the end in
    // sliderDragEnded.
    if (scale->modulationSlot != nullptr)
        scale->modulationSlot->beginChangeGesture();
}

void ModulationOutput::sliderDragEnded (juce::Slider*)
{
    if (scale->modulationSlot != nullptr)
        scale->modulationSlot->endChangeGesture();
}

void ModulationOutput::paint (juce::Graphics& g)
{
    if (minimized)
        return;

    // Stays black while there is no manager or no colour scheme.
    auto colour = juce::Colours::black;

    if (manager != nullptr)
        if (auto* scheme = manager->getColourScheme())
            colour = scheme->getTextColour();

    g.setColour (colour);
    g.drawLine (0.0f, 3.0f, 0.0f, (float) getHeight() - 3.0f, 1.0f);
}
