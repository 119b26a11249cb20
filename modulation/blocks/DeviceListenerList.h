#pragma once

#include <juce_core/juce_core.h>

namespace blocks
{
    // Listeners of something a device reports on its own thread. The lock is
    // held for a whole delivery, so a listener removed meanwhile is removed
    // once that delivery ends and is never called after remove() returns.
    template <typename ListenerType>
    class DeviceListenerList
    {
    public:
        void add (ListenerType* listener)
        {
            const juce::ScopedLock lock (listenerLock);
            listeners.addIfNotAlreadyThere (listener);
        }

        void remove (ListenerType* listener)
        {
            const juce::ScopedLock lock (listenerLock);
            listeners.removeFirstMatchingValue (listener);
        }

        template <typename Call>
        void call (Call&& callback)
        {
            const juce::ScopedLock lock (listenerLock);

            for (int i = listeners.size(); --i >= 0;)
                if (auto* listener = listeners[i])
                    callback (*listener);
        }

    private:
        juce::CriticalSection listenerLock;
        juce::Array<ListenerType*> listeners;
    };
} // namespace blocks
