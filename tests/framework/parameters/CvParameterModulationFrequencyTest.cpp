/*
 * Checks the text of a rate parameter in its two modes, a frequency made by a cubic curve or a
 * label from the division table it is handed by pointer. The seventh constructor argument picks
 * the starting mode, 0 for hertz and 1 for divisions, and tempoSyncEnabled can change it later.
 */
#include "framework/dsp/CvTempoSync.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameterModulationFrequency.h"

#include <gtest/gtest.h>

namespace
{
    TEST (CvParameterModulationFrequency, HertzWithFewerDecimalsAsTheRateGrows)
    {
        // Declared before the rate, so it outlives the pointer the rate is given.
        CvTempoSync divisions;
        CvParameterModulationFrequency rate ("FREQ", 0.5f, CvMappingCurves::cubic20ToReal,
                                             CvMappingCurves::cubic20ToNormalised, "Hz", "FREQ", 0, &divisions);

        const std::pair<float, const char*> rows[] = {
            { 0.3f, "0.540 Hz" }, // 20 x 0.027
            { 0.5f, "2.50 Hz" },
            { 1.0f, "20.0 Hz" },
            { 0.0f, "0.000 Hz" },
        };

        for (const auto& [x, expected] : rows)
            EXPECT_EQ (rate.getText (x, 1024).toStdString(), expected) << "x = " << x;

        // getText formats the value passed in and stores nothing, so the default 0.5 still stands:
        // 20 x 0.125 is 2.5.
        EXPECT_EQ (rate.getScaledValue(), 2.5f);
        EXPECT_EQ (rate.xmlName, "FREQ");
        EXPECT_EQ (rate.unit, "Hz");
    }

    TEST (CvParameterModulationFrequency, DivisionLabelsWhileTempoSynced)
    {
        CvTempoSync divisions;
        CvParameterModulationFrequency rate ("FREQ", 0.5f, CvMappingCurves::cubic20ToReal,
                                             CvMappingCurves::cubic20ToNormalised, "Hz", "xml", 1, &divisions);

        // clang-format off
        const std::pair<float, const char*> rows[] = {
            { 0.0f, "8" },
            { 0.65f, "1/4" },       // index 13
            { 0.35f, "1" },         // 0.35f x 20 is 7 in single precision
            { 0.999f, "1/16th" },
            { 1.0f, "1/16th" },     // index 20 falls to the last row
        };
        // clang-format on

        for (const auto& [x, expected] : rows)
            EXPECT_EQ (rate.getText (x, 1024).toStdString(), expected) << "x = " << x;

        // The mode is read when the text is made, so the same object goes back to hertz without
        // being rebuilt.
        rate.tempoSyncEnabled = 0;
        EXPECT_EQ (rate.getText (0.5f, 1024).toStdString(), "2.50 Hz");
    }
}
