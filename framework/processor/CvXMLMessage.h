#pragma once

#include <juce_events/juce_events.h>

// Carries a copy of a just-applied state from the thread that loaded it to
// the message thread, where the modulation set-up is rebuilt.
class CvXMLMessage : public juce::Message
{
public:
    CvXMLMessage (const juce::XmlElement& state, bool fromPreset)
        : xml (state),
          isPreset (fromPreset)
    {
    }

    const juce::XmlElement xml;
    const bool isPreset;
};
