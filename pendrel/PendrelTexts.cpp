#include "pendrel/PendrelTexts.h"

#include "framework/dsp/CvTempoSync.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvPluginProcessor.h"
#include "pendrel/PendrelAudioProcessor.h"

namespace PendrelTexts
{
    bool isTempoSyncOn (CvPluginProcessor* owner)
    {
        return owner != nullptr && owner->getParameterScaledValue (PendrelAudioProcessor::tempoSyncIndex) != 0.0f;
    }

    int getSpreadMode (CvPluginProcessor* owner)
    {
        if (owner == nullptr)
            return 0;

        return static_cast<int> (owner->getParameterScaledValue (PendrelAudioProcessor::spreadModeIndex));
    }

    juce::String getDelayDivisionText (CvPluginProcessor* owner, float normalised)
    {
        const int index = static_cast<int> (normalised * 20.0f);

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
