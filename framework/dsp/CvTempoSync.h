#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    Note lengths at the host tempo: the modulators' 20 rate divisions (8 bars
    down to a sixteenth, as frequencies) and the delay's 20 time divisions
    (a sixty-fourth-note triplet up to a whole note, as seconds), each with
    its label. Indices outside 0..19 give each table's last row.

    The owner writes bpm on the audio thread while the message thread may
    read it (a knob's label, a modulator's rate), so it is atomic; the text
    operations keep no other shared state, so any thread may ask for labels.
*/
class CvTempoSync
{
public:
    static constexpr int numDivisions = 20;

    /** Hz of one cycle per modulator division. */
    float getFrequencyForDivision (int index) const noexcept;
    juce::String getDivisionText (int index) const;

    /** Seconds of a delay division. */
    float getDelaySecondsForDivision (int index) const noexcept;
    juce::String getDelayDivisionText (int index) const;

    /** The delay label of int (20 v); v = 1 gives index 20 (the last row). */
    juce::String getDelayDivisionTextForValue (float normalisedValue) const;

    /** Beats (quarter notes) per minute. */
    std::atomic<float> bpm { 120.0f };

    /** Length factor of triplet divisions. */
    float tripletFactor = 2.0f / 3.0f;

private:
    enum class Feel
    {
        straight,
        dotted,
        triplet
    };

    struct Division
    {
        const char* label;
        float beats;
        Feel feel;
    };

    float getSeconds (const Division& division) const noexcept;

    static const Division& getRateDivision (int index) noexcept;
    static const Division& getDelayDivision (int index) noexcept;
};
