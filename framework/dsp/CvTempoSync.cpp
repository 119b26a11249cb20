/*
 * Turns a row of one of two fixed tables into a duration at the current tempo. A lookup picks the
 * row, getSeconds works out its length from bpm, beats and feel, and the rate side inverts that to
 * Hz while the delay side keeps seconds. Labels come from the same rows, so text and timing agree
 * for any index. Nothing is cached: a new bpm counts from the next call.
 */
#include "framework/dsp/CvTempoSync.h"

namespace
{
    // Half as long again: 1/8th D is 0.5 * 1.5 = 0.75 beats, or 0.375 s at 120 bpm.
    constexpr float dottedFactor = 1.5f;
}

// With the default triplet factor the rows run from longest to shortest, which is why the feels
// interleave: 1/2 D is 3 beats, 1 T 2.67, 1/2 2. The position is the index, so moving a row
// changes what an index means.
const CvTempoSync::Division& CvTempoSync::getRateDivision (int index) noexcept
{
    // clang-format off
    static const Division divisions[numDivisions] =
    {
        { "8",        32.0f, Feel::straight },
        { "7",        28.0f, Feel::straight },
        { "6",        24.0f, Feel::straight },
        { "5",        20.0f, Feel::straight },
        { "4",        16.0f, Feel::straight },
        { "3",        12.0f, Feel::straight },
        { "2",         8.0f, Feel::straight },
        { "1",         4.0f, Feel::straight },
        { "1/2 D",     2.0f, Feel::dotted },
        { "1 T",       4.0f, Feel::triplet },
        { "1/2",       2.0f, Feel::straight },
        { "1/4th D",   1.0f, Feel::dotted },
        { "1/2 T",     2.0f, Feel::triplet },
        { "1/4",       1.0f, Feel::straight },
        { "1/8th D",   0.5f, Feel::dotted },
        { "1/4th T",   1.0f, Feel::triplet },
        { "1/8th",     0.5f, Feel::straight },
        { "1/16th D", 0.25f, Feel::dotted },
        { "1/8th T",   0.5f, Feel::triplet },
        { "1/16th",   0.25f, Feel::straight }
    };
    // clang-format on

    return divisions[index >= 0 && index < numDivisions ? index : numDivisions - 1];
}

// Runs the other way, shortest to longest, so an index outside the table gives the whole note
// here, but the sixteenth in the rate table.
const CvTempoSync::Division& CvTempoSync::getDelayDivision (int index) noexcept
{
    // clang-format off
    static const Division divisions[numDivisions] =
    {
        { "1/64th T", 0.0625f, Feel::triplet },
        { "1/64th",   0.0625f, Feel::straight },
        { "1/32nd T",  0.125f, Feel::triplet },
        { "1/64th D", 0.0625f, Feel::dotted },
        { "1/32nd",    0.125f, Feel::straight },
        { "1/16th T",   0.25f, Feel::triplet },
        { "1/32nd D",  0.125f, Feel::dotted },
        { "1/16th",     0.25f, Feel::straight },
        { "1/8th T",     0.5f, Feel::triplet },
        { "1/16th D",   0.25f, Feel::dotted },
        { "1/8th",       0.5f, Feel::straight },
        { "1/4th T",     1.0f, Feel::triplet },
        { "1/8th D",     0.5f, Feel::dotted },
        { "1/4th",       1.0f, Feel::straight },
        { "1/2 T",       2.0f, Feel::triplet },
        { "1/4th D",     1.0f, Feel::dotted },
        { "1/2",         2.0f, Feel::straight },
        { "1T",          4.0f, Feel::triplet },
        { "1/2D",        2.0f, Feel::dotted },
        { "1",           4.0f, Feel::straight }
    };
    // clang-format on

    return divisions[index >= 0 && index < numDivisions ? index : numDivisions - 1];
}

// Needs a bpm above 0, since it divides by it. 1/4th T at 120 bpm: 60 / 120 * 1 * 2/3 = 0.333 s.
float CvTempoSync::getSeconds (const Division& division) const noexcept
{
    // Single precision, factors applied left to right: beat, count, feel.
    auto seconds = 60.0f / bpm.load (std::memory_order_relaxed) * division.beats;

    if (division.feel == Feel::dotted)
        seconds *= dottedFactor;
    else if (division.feel == Feel::triplet)
        seconds *= tripletFactor;

    return seconds;
}

float CvTempoSync::getFrequencyForDivision (int index) const noexcept
{
    // A sixteenth at 120 bpm lasts 0.125 s, giving 8 Hz.
    return 1.0f / getSeconds (getRateDivision (index));
}

juce::String CvTempoSync::getDivisionText (int index) const
{
    return getRateDivision (index).label;
}

float CvTempoSync::getDelaySecondsForDivision (int index) const noexcept
{
    return getSeconds (getDelayDivision (index));
}

juce::String CvTempoSync::getDelayDivisionText (int index) const
{
    return getDelayDivision (index).label;
}

juce::String CvTempoSync::getDelayDivisionTextForValue (float normalisedValue) const
{
    // The cast cuts off rather than rounds, so each row covers 0.05 of the range: 0.52 gives 10.4,
    // row 10, 1/8th. The 20 has to match numDivisions.
    return getDelayDivisionText ((int) (20.0 * (double) normalisedValue));
}
