#include "framework/dsp/CvFiniteSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// The look for samples that are not numbers also tells digital silence:
// every sample +0.0. Anything else, a -0.0, the smallest denormal or a
// sample it had to mend, is not.
TEST (CvFiniteSamples, TellsDigitalSilenceInTheSameLook)
{
    struct Row
    {
        const char* name;
        float sample; // at index 300 of 512 zeros
        bool silent;
        float after;
    };

    const auto denormal = std::numeric_limits<float>::denorm_min();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    const Row rows[] = {
        { "all +0.0", 0.0f, true, 0.0f },
        { "one -0.0", -0.0f, false, -0.0f },
        { "one denormal", denormal, false, denormal },
        { "one sample of signal", 0.25f, false, 0.25f },
        { "one NaN, mended to 0", nan, false, 0.0f },
        { "one infinity, mended to 0", std::numeric_limits<float>::infinity(), false, 0.0f },
    };

    for (const auto& row : rows)
    {
        std::vector<float> block (512, 0.0f);
        block[300] = row.sample;
        EXPECT_EQ (CvFiniteSamples::silenceNonFinite (block.data(), (int) block.size()), row.silent) << row.name;
        EXPECT_EQ (std::signbit (block[300]), std::signbit (row.after)) << row.name;
        EXPECT_EQ (block[300], row.after) << row.name;
    }
}
