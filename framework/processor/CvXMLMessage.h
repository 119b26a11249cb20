#pragma once

#include <juce_events/juce_events.h>

// Carries a copy of a just-applied state from the thread that loaded it to
// the message thread, where the modulation set-up is rebuilt. The serial the
// state was read under tells whether a later state has been set since.
class CvXMLMessage : public juce::Message
{
public:
    CvXMLMessage (const juce::XmlElement& state, bool fromPreset, juce::uint32 stateSerial)
        : xml (state),
          isPreset (fromPreset),
          serial (stateSerial)
    {
    }

    const juce::XmlElement xml;
    const bool isPreset;
    const juce::uint32 serial;
};
