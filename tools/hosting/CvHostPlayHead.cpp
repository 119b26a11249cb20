/*
 * Reports a transport computed afresh from one sample counter, with bars of four quarter notes
 * counted from sample zero.
 */
#include "tools/hosting/CvHostPlayHead.h"

void CvHostPlayHead::advance (int numSamples) noexcept
{
    if (playing)
        timeInSamples += numSamples;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> CvHostPlayHead::getPosition() const
{
    PositionInfo info;
    const auto seconds = (double) timeInSamples / sampleRate;
    const auto quarterNotes = seconds * bpm / 60.0;
    // At 120 BPM, 4.75 seconds are 9.5 quarter notes; the bar began at 8 and the bar count is 2.
    const auto barStart = std::floor (quarterNotes / 4.0) * 4.0;

    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (quarterNotes);
    info.setPpqPositionOfLastBarStart (barStart);
    info.setBarCount ((juce::int64) (barStart / 4.0));
    info.setIsPlaying (playing);
    info.setIsRecording (false);
    info.setIsLooping (false);
    return info;
}
