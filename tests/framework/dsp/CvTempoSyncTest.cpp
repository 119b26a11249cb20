/*
 * Checks the labels and lengths of tempo divisions, with one table for modulator rates and another
 * for delay times. Lengths derive from the beat, 60 / bpm seconds, times the note's size and a
 * dotted or triplet factor; a rate is the inverse of such a length.
 */
#include "framework/dsp/CvTempoSync.h"

#include <gtest/gtest.h>

TEST (CvTempoSyncTest, ModulatorRatesAt120Bpm)
{
    struct Row
    {
        int index;
        const char* label;
        float hz;
    };
    // clang-format off
    const Row rows[] = {
        { 0,  "8",        1.0f / 16.0f },
        { 7,  "1",        0.5f },
        { 8,  "1/2 D",    1.0f / 1.5f },
        { 9,  "1 T",      0.75f },
        { 13, "1/4",      2.0f },
        { 15, "1/4th T",  3.0f },
        { 19, "1/16th",   8.0f },
        { 20, "1/16th",   8.0f },   // any other index: the last row
        { -1, "1/16th",   8.0f },
    };
    // clang-format on

    const CvTempoSync tempo;

    for (const auto& row : rows)
    {
        EXPECT_EQ (tempo.getDivisionText (row.index), juce::String (row.label)) << "index " << row.index;
        EXPECT_FLOAT_EQ (tempo.getFrequencyForDivision (row.index), row.hz) << "index " << row.index;
    }
}

TEST (CvTempoSyncTest, DelayTimesAt120Bpm)
{
    struct Row
    {
        int index;
        const char* label;
        float seconds;
    };
    // clang-format off
    const Row rows[] = {
        { 0,  "1/64th T", 0.0208333f },
        { 3,  "1/64th D", 0.046875f },
        { 10, "1/8th",    0.25f },
        { 13, "1/4th",    0.5f },
        { 14, "1/2 T",    2.0f / 3.0f },
        { 17, "1T",       4.0f / 3.0f },
        { 18, "1/2D",     1.5f },
        { 19, "1",        2.0f },
        { 20, "1",        2.0f },
        { -1, "1",        2.0f },
    };
    // clang-format on

    const CvTempoSync tempo;

    for (const auto& row : rows)
    {
        EXPECT_EQ (tempo.getDelayDivisionText (row.index), juce::String (row.label)) << "index " << row.index;
        EXPECT_NEAR (tempo.getDelaySecondsForDivision (row.index), row.seconds, 1e-6f) << "index " << row.index;
    }
}

TEST (CvTempoSyncTest, LengthsAreSinglePrecisionProductsLeftToRight)
{
    CvTempoSync tempo;
    // At 97 bpm the beat is not a round number, so another order of multiplication, or doubles,
    // could change the last bit that EXPECT_EQ compares.
    tempo.bpm = 97.0f;

    EXPECT_EQ (tempo.getDelaySecondsForDivision (0), 60.0f / 97.0f * 0.0625f * (2.0f / 3.0f));
    EXPECT_EQ (tempo.getDelaySecondsForDivision (12), 60.0f / 97.0f * 0.5f * 1.5f);
    EXPECT_EQ (tempo.getFrequencyForDivision (9), 1.0f / (60.0f / 97.0f * 4.0f * (2.0f / 3.0f)));
}

TEST (CvTempoSyncTest, TripletFactorAndTempoAreLiveFields)
{
    CvTempoSync tempo;
    tempo.bpm = 60.0f;
    EXPECT_FLOAT_EQ (tempo.getDelaySecondsForDivision (13), 1.0f);

    // Index 11 is one beat times this factor: 1 s * 0.5, where the usual 2/3 would give 0.667 s.
    tempo.tripletFactor = 0.5f;
    EXPECT_FLOAT_EQ (tempo.getDelaySecondsForDivision (11), 0.5f);
}

TEST (CvTempoSyncTest, DelayTextForNormalisedValues)
{
    struct Row
    {
        float value;
        const char* label;
    };
    // Divisions are 0.05 apart: 0.049 still gives the first, 0.05 the second. 1.0 would be index
    // 20, past the end, and reads as the last.
    const Row rows[] = { { 1.0f, "1" },        { 0.999f, "1" },        { 0.5f, "1/8th" },
                         { 0.0f, "1/64th T" }, { 0.049f, "1/64th T" }, { 0.05f, "1/64th" } };

    const CvTempoSync tempo;

    for (const auto& row : rows)
        EXPECT_EQ (tempo.getDelayDivisionTextForValue (row.value), juce::String (row.label)) << "value " << row.value;
}
