#pragma once

#include <juce_core/juce_core.h>

namespace blocks
{
    // Listeners of something a device reports on its own thread. The lock is
    // held for a whole delivery, so a listener removed meanwhile is removed
    // once that delivery ends and is never called after remove() returns.
    template <typename ListenerType>
    using DeviceListenerList = juce::ListenerList<ListenerType, juce::Array<ListenerType*, juce::CriticalSection>>;
} // namespace blocks
