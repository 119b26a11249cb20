#include "modulation/blocks/ControlButton.h"

namespace blocks
{
    void ControlButton::addListener (Listener* listener)
    {
        const juce::ScopedLock lock (listenerLock);
        listeners.addIfNotAlreadyThere (listener);
    }

    void ControlButton::removeListener (Listener* listener)
    {
        const juce::ScopedLock lock (listenerLock);
        listeners.removeFirstMatchingValue (listener);
    }

    template <typename Call>
    void ControlButton::callListeners (Call call)
    {
        const juce::ScopedLock lock (listenerLock);

        for (int i = listeners.size(); --i >= 0;)
            if (auto* listener = listeners[i])
                call (*listener);
    }

    void ControlButton::deliverPress (Timestamp timestamp)
    {
        callListeners ([this, timestamp] (Listener& l) { l.buttonPressed (*this, timestamp); });
    }

    void ControlButton::deliverRelease (Timestamp timestamp)
    {
        callListeners ([this, timestamp] (Listener& l) { l.buttonReleased (*this, timestamp); });
    }
} // namespace blocks
