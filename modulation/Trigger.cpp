/*
 * Passes clicks and socket signals on to the owner and lights the button for a moment. A click
 * triggers the owner under a structure change and lights the button directly, while fire, on the
 * audio thread, only leaves a flag in firedFromAudio, which panelTick picks up through
 * showFiredLight.
 */
#include "modulation/Trigger.h"

#include "framework/controls/CvTriggerButton.h"
#include "modulation/ModulationManager.h"
#include "modulation/Modulator.h"

Trigger::Trigger (Modulator* ownerModulator)
    : owner (ownerModulator),
      pin (ownerModulator->getManager(), true, true)
{
    label.setText ("T", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (label);

    button = std::make_unique<CvTriggerButton> ("Trigger");
    button->addListener (this);
    addAndMakeVisible (*button);

    // The socket's visibility follows the panel.
    addChildComponent (pin);
    pin.setVisible (owner->getManager() == nullptr || owner->getManager()->isModulationVisible());
    owner->addTriggerPin (&pin);

    setSize (14, 60);

    if (auto* manager = owner->getManager())
    {
        // Without a manager the pointer stays null, which the destructor checks before it leaves
        // the clock.
        clock = &manager->getPanelClock();
        clock->add (*this);
    }
}

Trigger::~Trigger()
{
    if (clock != nullptr)
        clock->remove (*this);

    stopTimer();
    button->removeListener (this);
}

juce::Button& Trigger::getButton() noexcept
{
    return *button;
}

void Trigger::fire() noexcept
{
    // Passes itself as the source, so an owner with several triggers can tell which one fired.
    owner->trigger (this);
    firedFromAudio.store (true, std::memory_order_relaxed);
}

bool Trigger::showFiredLight()
{
    // Reading and clearing in one step loses no fire that arrives in between; several fires since
    // the last look give one light.
    if (! firedFromAudio.exchange (false, std::memory_order_relaxed))
        return false;

    lightUp();
    return true;
}

bool Trigger::isLit() const
{
    return button->getToggleState();
}

void Trigger::lightUp()
{
    button->setToggleState (true, juce::dontSendNotification);
    // Starting a running timer begins the wait anew: fires shown at 0 and 150 ms keep the light on
    // until 350 ms.
    startTimer (lightMs);
}

void Trigger::buttonClicked (juce::Button* clicked)
{
    if (clicked != button.get())
        return;

    {
        // The phase the click resets is the pass's; wait for its sample to end.
        const ModulationManager::ScopedStructureChange change (*owner->getManager());
        owner->trigger (this);
    }

    // The structure change has ended by now, so it is not held while the button changes.
    lightUp();
}

void Trigger::timerCallback()
{
    stopTimer();
    button->setToggleState (false, juce::dontSendNotification);
    button->repaint();
}

bool Trigger::needsPanelTicks() const
{
    // Sources change only under a structure change, whose end updates the clock.
    return ! pin.getSources().isEmpty();
}

void Trigger::panelTick()
{
    // While the trigger is hidden the flag stays raised, and the first tick after it is back on
    // screen shows it.
    if (isShowing())
        showFiredLight();
}

void Trigger::setColour (juce::Colour newColour)
{
    colour = newColour;
    label.setColour (juce::Label::textColourId, colour);
    label.setColour (juce::Label::textWhenEditingColourId, colour);
    pin.setColour (colour);
    repaint();
}

void Trigger::setLabelText (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
}

void Trigger::setTooltipEverywhere (const juce::String& text)
{
    setTooltip (text);
    button->setTooltip (text);
    pin.setTooltip (text);
    label.setTooltip (text);
}

void Trigger::paintOverChildren (juce::Graphics& g)
{
    // At width 14 this is x = 8, the middle of the button, which starts at 4 and is 8 wide.
    const float x = (float) (getWidth() / 2 + 1);
    g.setColour (colour);
    g.drawLine (x, (float) pin.getBottom() - 4.0f, x, (float) button->getY(), 1.0f);
}

void Trigger::resized()
{
    pin.setTopLeftPosition (0, 32);
    label.setBounds (-4, pin.getY() - 8, 24, 8);
    button->setBounds (4, pin.getBottom(), 8, 8);
}
