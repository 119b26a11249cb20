#pragma once

#include "framework/processor/CvParameterBoolean.h"
#include "framework/processor/ModulationContext.h"
#include "modulation/PinComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class AutomatableCvSVGButton;
class CvTriggerButton;
class Modulator;

// The trigger column of a triggered modulator: a "MidiOn" toggle, a trigger
// button and a trigger socket. A signal rising through the threshold at the
// socket, a click or, while the toggle is on, a note-on triggers the owner; a
// note-off releases its gate.
//
// process runs on the audio thread and only raises a flag for the button's
// light; the owner's tick on the panel's clock turns it into the light
// (showFiredLight).
class TriggeredModulatorComponent : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    static constexpr float defaultThreshold = 0.001f;
    static constexpr int lightMs = 100;

    explicit TriggeredModulatorComponent (Modulator* owner);
    ~TriggeredModulatorComponent() override;

    // Audio thread, once per sample, before the owner computes its value.
    // Inline: it runs for every sample of every envelope in the rack.
    void process (const ModulationContext* context) noexcept
    {
        const float value = pin.getValue();

        if (value >= defaultThreshold && previousValue < defaultThreshold)
            fireFromAudio();

        previousValue = value;

        const bool listening = midiParameter->getScaledValue() > 0.0f;

        if (listening != midiEnabled.load (std::memory_order_relaxed))
            midiEnabled.store (listening, std::memory_order_relaxed);

        if (listening && context != nullptr && context->midiBuffer != nullptr)
            readMidi (*context->midiBuffer);
    }

    // Message thread: a click. Triggers the owner and lights the button.
    void fire();
    // Message thread: lights the button when the audio thread fired since the last look.
    bool showFiredLight();

    // Whether the owner listens to notes, and whether one holds its gate now.
    bool isMidiEnabled() const noexcept { return midiEnabled.load (std::memory_order_relaxed); }
    bool isGateHeldByMidi() const noexcept { return midiHeld && isMidiEnabled(); }

    PinComponent& getPin() noexcept { return pin; }
    const PinComponent& getPin() const noexcept { return pin; }
    AutomatableCvSVGButton& getMidiToggle() noexcept { return *midiToggle; }
    juce::Button& getTriggerButton() noexcept;
    CvParameterBoolean& getMidiParameter() noexcept { return *midiParameter; }
    bool isLit() const;

    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

private:
    void lightUp();
    void fireFromAudio() noexcept;
    void readMidi (const juce::MidiBuffer& midi) noexcept;

    Modulator* owner;
    std::unique_ptr<CvParameterBoolean> midiParameter;
    std::unique_ptr<AutomatableCvSVGButton> midiToggle;
    std::unique_ptr<CvTriggerButton> triggerButton;
    PinComponent pin;
    float previousValue = 0.0f;
    // Audio thread only.
    bool midiHeld = false;
    std::atomic<bool> midiEnabled { false };
    std::atomic<bool> firedFromAudio { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TriggeredModulatorComponent)
};
