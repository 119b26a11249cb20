#include "modulation/blocks/TouchSurface.h"

namespace blocks
{
    void TouchSurface::addListener (Listener* listener)
    {
        const juce::ScopedLock lock (listenerLock);
        listeners.addIfNotAlreadyThere (listener);
    }

    void TouchSurface::removeListener (Listener* listener)
    {
        const juce::ScopedLock lock (listenerLock);
        listeners.removeFirstMatchingValue (listener);
    }

    void TouchSurface::deliver (const Touch& touch)
    {
        // Held for the whole delivery: removal waits for it.
        const juce::ScopedLock lock (listenerLock);

        for (int i = listeners.size(); --i >= 0;)
            if (auto* listener = listeners[i])
                listener->touchChanged (*this, touch);
    }
} // namespace blocks
