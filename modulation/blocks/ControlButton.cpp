/*
 * Hands a press or release to the registered listeners, one after another on the calling thread,
 * and passes the button itself along so that one listener can serve several buttons.
 */
#include "modulation/blocks/ControlButton.h"

namespace blocks
{
    void ControlButton::addListener (Listener* listener)
    {
        listeners.add (listener);
    }

    void ControlButton::removeListener (Listener* listener)
    {
        listeners.remove (listener);
    }

    void ControlButton::deliverPress (Timestamp timestamp)
    {
        listeners.call ([this, timestamp] (Listener& l) { l.buttonPressed (*this, timestamp); });
    }

    void ControlButton::deliverRelease (Timestamp timestamp)
    {
        listeners.call ([this, timestamp] (Listener& l) { l.buttonReleased (*this, timestamp); });
    }
} // namespace blocks
