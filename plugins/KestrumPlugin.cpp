/*
 * Hands the JUCE plug-in wrapper a new VantorAudioProcessor to own.
 */
#include "kestrum/VantorAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VantorAudioProcessor();
}
