/*
 * Triggers its owner from a socket, a click or MIDI notes and shows this as a light on the button.
 * On the audio thread, socket and notes go through fireFromAudio, which triggers the owner and
 * raises a flag that showFiredLight later turns into light. A click goes through fire, which holds
 * a structure change while it triggers and then lights the button itself. The MIDI toggle only
 * writes midiParameter, from which the audio thread learns whether to read notes.
 */
#include "modulation/TriggeredModulatorComponent.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/controls/CvTriggerButton.h"
#include "modulation/ModulationManager.h"
#include "modulation/Modulator.h"

namespace
{
    constexpr int columnWidth = 11;
    constexpr int columnHeight = 50;
    constexpr int toggleSize = 10;
    constexpr int buttonSize = 8;
    constexpr int socketSize = 8;
    constexpr float letterHeight = 9.0f;
}

TriggeredModulatorComponent::TriggeredModulatorComponent (Modulator* ownerModulator)
    : owner (ownerModulator),
      pin (ownerModulator->getManager(), true, true)
{
    midiParameter = std::make_unique<CvParameterBoolean> ("Midi On", 0.0f, "on", "MidiOn");
    midiParameter->notAutomatable = true;

    midiToggle = std::make_unique<AutomatableCvSVGButton> ("M", midiParameter.get(), owner->getManager());
    midiToggle->setTooltip ("Midi On");
    midiToggle->addListener (this);
    addAndMakeVisible (*midiToggle);
    owner->addButton (midiToggle.get());

    triggerButton = std::make_unique<CvTriggerButton> ("Trigger");
    triggerButton->addListener (this);
    addAndMakeVisible (*triggerButton);

    // The socket's visibility follows the panel.
    addChildComponent (pin);
    pin.setVisible (owner->getManager() == nullptr || owner->getManager()->isModulationVisible());
    pin.setParameterName ("ADSRTrigger");
    owner->addTriggerPin (&pin);

    setSize (columnWidth, columnHeight);
}

TriggeredModulatorComponent::~TriggeredModulatorComponent()
{
    stopTimer();
    midiToggle->removeListener (this);
    triggerButton->removeListener (this);
}

juce::Button& TriggeredModulatorComponent::getTriggerButton() noexcept
{
    return *triggerButton;
}

bool TriggeredModulatorComponent::isLit() const
{
    return triggerButton->getToggleState();
}

//==============================================================================
void TriggeredModulatorComponent::readMidi (const juce::MidiBuffer& midi) noexcept
{
    // The raw bytes: reading them makes no MidiMessage, so nothing is allocated.
    for (const auto event : midi)
    {
        // Note messages are three bytes long, so a shorter event cannot be one, and the check
        // keeps the read of data[2] inside the event.
        if (event.numBytes < 3)
            continue;

        // Masks out the channel, so notes on every channel count: 0x93 becomes 0x90.
        const auto status = event.data[0] & 0xf0;
        const auto velocity = event.data[2];

        // MIDI lets a note-on with velocity 0 stand for a note-off, so that case goes to the
        // release branch below.
        if (status == 0x90 && velocity != 0)
        {
            fireFromAudio();
            midiHeld = true;
        }
        else if (status == 0x80 || status == 0x90)
        {
            // The note number is not compared: a note-off for one key releases the gate even if
            // another is still down.
            owner->releaseGate();
            midiHeld = false;
        }
    }
}

void TriggeredModulatorComponent::fireFromAudio() noexcept
{
    // With a null source the owner cannot tell a socket signal, a note and a click apart.
    owner->trigger (nullptr);
    // Relaxed order is enough, because the flag carries no other data with it.
    firedFromAudio.store (true, std::memory_order_relaxed);
}

void TriggeredModulatorComponent::fire()
{
    {
        // The envelope the click restarts is the pass's; wait for its sample to end.
        const ModulationManager::ScopedStructureChange change (*owner->getManager());
        owner->trigger (nullptr);
    }

    lightUp();
}

bool TriggeredModulatorComponent::showFiredLight()
{
    if (! firedFromAudio.exchange (false, std::memory_order_relaxed))
        return false;

    lightUp();
    return true;
}

void TriggeredModulatorComponent::lightUp()
{
    triggerButton->setToggleState (true, juce::dontSendNotification);
    // A new trigger during the light starts the wait again from the full lightMs.
    startTimer (lightMs);
}

void TriggeredModulatorComponent::timerCallback()
{
    stopTimer();
    triggerButton->setToggleState (false, juce::dontSendNotification);
    triggerButton->repaint();
}

void TriggeredModulatorComponent::buttonClicked (juce::Button* button)
{
    if (button == triggerButton.get())
    {
        fire();
    }
    else if (button == midiToggle.get())
    {
        // The audio thread reads the parameter in process, so the new setting takes hold at its
        // next sample.
        midiParameter->setValueAndForward (midiToggle->getToggleState() ? 1.0f : 0.0f);
        midiToggle->repaint();
    }
}

//==============================================================================
void TriggeredModulatorComponent::resized()
{
    midiToggle->setBounds (1, 0, toggleSize, toggleSize);
    // At height 50 the toggle ends at 10, the button spans 21 to 29 and the socket starts at 42;
    // the gaps hold the connecting lines.
    triggerButton->setBounds (2, getHeight() / 2 - 4, buttonSize, buttonSize);
    pin.setBounds (2, getHeight() - socketSize, socketSize, socketSize);
}

void TriggeredModulatorComponent::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (letterHeight));
    g.drawText ("M", midiToggle->getBounds().reduced (2), juce::Justification::centred, false);

    // Cut to a whole pixel; a button at x = 2 and 8 wide gives 6.
    const auto x = (float) (int) triggerButton->getBounds().toFloat().getCentreX();
    g.drawLine (x, (float) triggerButton->getBottom(), x, (float) pin.getY(), 1.0f);
    g.drawLine (x, (float) midiToggle->getBottom(), x, (float) triggerButton->getY(), 1.0f);
}
