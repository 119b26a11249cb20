#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A component whose repaint may be asked for from any thread: the request
// travels as a posted message, and JUCE drops it when the component is gone.
class CvThreadSafeRepainter : public juce::MessageListener, public juce::Component
{
public:
    class ThreadSafeRepaintMessage : public juce::Message
    {
    public:
        ThreadSafeRepaintMessage();

        juce::String text;
    };

    // Any thread. Allocates one small message.
    void repaintFromAnyThread();

    void handleMessage (const juce::Message& message) override;
};
