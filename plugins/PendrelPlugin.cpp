/*
 * Hands the JUCE plug-in wrapper a new PendrelAudioProcessor to own.
 */
#include "pendrel/PendrelAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PendrelAudioProcessor();
}
