#pragma once

#include "framework/processor/CvParameter.h"

#include <atomic>

class CvTempoSync;

// The rate knob of the LFO family: a frequency in Hz, or, while its modulator
// follows the host tempo, a note division.
class CvParameterModulationFrequency : public CvParameter
{
public:
    CvParameterModulationFrequency (const juce::String& id, float defaultNormalised, Mapping toReal,
                                    Mapping toNormalised, const juce::String& unit, const juce::String& xmlName,
                                    int tempoSyncEnabled, CvTempoSync* tempoSync);

    juce::String getText (float normalisedValue, int maximumStringLength) const override;

    // Set by the modulator on the message thread, read by any thread asking
    // for a text.
    std::atomic<int> tempoSyncEnabled { 0 };
    CvTempoSync* tempoSync = nullptr;
};
