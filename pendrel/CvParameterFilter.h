#pragma once

#include "framework/processor/CvParameter.h"

#include <atomic>

// Pendrel's filter cut-off, 20 Hz to 20020 Hz. The text reads "OFF" where the
// current filter mode lets everything through.
class CvParameterFilter : public CvParameter
{
public:
    // name is the ID and host name; key is the short name and the state key.
    CvParameterFilter (const juce::String& name, const juce::String& key, float defaultNormalised);

    juce::String getText (float normalisedValue, int maximumStringLength) const override;

    enum FilterMode
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2
    };

    // The "Filter Mode" item, written by the audio thread every block.
    std::atomic<int> filterMode { lowPass };
};
