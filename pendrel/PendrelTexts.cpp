/*
 * Turns a processor's tempo-sync setting, spread mode and note divisions into values and labels
 * for the delay-time texts, working out its own answer when there is no processor.
 */
#include "pendrel/PendrelTexts.h"

#include "framework/dsp/CvTempoSync.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvPluginProcessor.h"
#include "pendrel/PendrelAudioProcessor.h"
#include "pendrel/PendrelDelayTimes.h"

namespace PendrelTexts
{
    bool isTempoSyncOn (CvPluginProcessor* owner)
    {
        // The null test has to come first, since the value is read through the pointer; any
        // non-zero value counts as on.
        return owner != nullptr && owner->getParameterScaledValue (PendrelAudioProcessor::tempoSyncIndex) != 0.0f;
    }

    int getSpreadMode (CvPluginProcessor* owner)
    {
        if (owner == nullptr)
            return 0;

        // The cast drops the fraction, so a value modulated to 1.9 still reads as mode 1.
        return static_cast<int> (owner->getParameterScaledValue (PendrelAudioProcessor::spreadModeIndex));
    }

    juce::String getDelayDivisionText (CvPluginProcessor* owner, float normalised)
    {
        // The same index as the delay channels compute, so the label names the
        // division that plays.
        const int index = PendrelDelayTimes::getDivisionIndex (normalised);

        // A processor without a tempo sync object falls through to the default divisions, as a
        // null owner does.
        if (owner != nullptr)
            if (auto* divisions = owner->getTempoSync())
                return divisions->getDelayDivisionText (index);

        // The labels do not depend on the tempo.
        CvTempoSync defaultDivisions;
        return defaultDivisions.getDelayDivisionText (index);
    }

    juce::String getTimeText (float seconds)
    {
        return CvParameter::formatTime (seconds, true);
    }
}
