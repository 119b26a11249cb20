#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

/**
    The one message-thread clock of a modulation panel's periodic looks: the
    trigger lights the audio thread asks for and the envelopes' displays.
    Every timer firing wakes JUCE's timer thread twice and the message thread
    once, so looks that each ran a timer of their own now share the firings
    of one.

    The clock runs only while the panel is shown in an editor that can be
    seen and some member needs it: a trigger whose socket has no cable cannot
    be fired by the audio thread, so there is nothing for it to light.

    Message thread only, but for isPanelShown.
*/
class ModulationPanelClock : private juce::Timer
{
public:
    static constexpr int tickMilliseconds = 30;

    class Member
    {
    public:
        virtual ~Member() = default;

        // Whether a tick could find anything to show now. What it depends on
        // changes under a structure change, or the member tells the clock.
        virtual bool needsPanelTicks() const = 0;
        virtual void panelTick() = 0;
    };

    ModulationPanelClock() = default;
    ~ModulationPanelClock() override;

    void add (Member& member);
    void remove (Member& member);

    // Whether the panel is on screen in an editor; nothing ticks while it is not.
    void setPanelShown (bool shown);
    // Any thread: displays that ask for repaints from the audio thread ask
    // only while this holds; whoever shows the panel again repaints it.
    bool isPanelShown() const noexcept { return panelShown.load (std::memory_order_relaxed); }
    // Starts or stops the clock after what its members need may have changed.
    void update();

    bool isRunning() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override;

    std::vector<Member*> members;
    std::atomic<bool> panelShown { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationPanelClock)
};
