#pragma once

#include <juce_core/juce_core.h>

class CvPluginProcessor;

// What the delay-time texts read from their processor: the "Tempo Sync" and
// "Spread Mode" values (modulation included) and its note divisions. Without
// a processor the texts read as a fresh instance with tempo sync off would.
namespace PendrelTexts
{
    bool isTempoSyncOn (CvPluginProcessor* owner);
    int getSpreadMode (CvPluginProcessor* owner);

    // The label of the delay division the channels play for a normalised value.
    juce::String getDelayDivisionText (CvPluginProcessor* owner, float normalised);

    // Pendrel's time text: three decimals from one second up.
    juce::String getTimeText (float seconds);
}
