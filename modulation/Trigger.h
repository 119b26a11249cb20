#pragma once

#include "modulation/ModulationPanelClock.h"
#include "modulation/PinComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class CvTriggerButton;
class Modulator;

// The trigger input of the LFO family: a socket, a button and a label. A
// signal rising through 0.001 at the socket, or a click on the button,
// triggers the owner. The button lights for 200 ms.
//
// A trigger fired on the audio thread only raises a flag; the panel's clock
// turns it into the light while the trigger is on screen. Only a socket with
// a cable can fire on the audio thread, so without one the trigger leaves
// the clock alone.
class Trigger : public juce::Component,
                public juce::Button::Listener,
                public juce::Timer,
                public juce::SettableTooltipClient,
                private ModulationPanelClock::Member
{
public:
    static constexpr float threshold = 0.001f;
    static constexpr int lightMs = 200;

    explicit Trigger (Modulator* owner);
    ~Trigger() override;

    // Audio thread: triggers the owner and asks for the light.
    void fire() noexcept;
    // Audio thread, once per sample: fires when the socket's sum rises to the threshold.
    void checkInput() noexcept
    {
        const float value = pin.getValue();

        if (value >= threshold && previousValue < threshold)
            fire();

        previousValue = value;
    }

    // Message thread: lights the button when the audio thread fired since the last look.
    bool showFiredLight();
    bool isLit() const;

    void setColour (juce::Colour colour);
    using juce::Component::setColour;
    void setLabelText (const juce::String& text);
    void setTooltipEverywhere (const juce::String& text);

    PinComponent& getPin() noexcept { return pin; }
    juce::Button& getButton() noexcept;

    // Whether the panel's clock looks at this trigger's flag.
    bool needsPanelTicks() const override;

    void buttonClicked (juce::Button* button) override;
    // The light goes out.
    void timerCallback() override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    void panelTick() override;
    void lightUp();

    Modulator* owner;
    ModulationPanelClock* clock = nullptr;
    std::unique_ptr<CvTriggerButton> button;
    PinComponent pin;
    juce::Label label;
    float previousValue = 0.0f;
    std::atomic<bool> firedFromAudio { false };
    juce::Colour colour { 0xffffffff };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Trigger)
};
