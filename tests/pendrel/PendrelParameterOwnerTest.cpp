/*
 * Checks the texts a delay parameter shows inside a processor, where the tempo sync and spread
 * mode settings decide how one and the same normalised value reads. The fixture stores those two
 * settings through their own parameters, then has another parameter format a value handed in
 * directly, which need not be stored first. The settings therefore have to be written before the
 * text is read. Googletest builds a new fixture for each test, so no setting carries over from one
 * test to the next.
 */
#include "pendrel/CvParameterFilter.h"
#include "pendrel/CvParameterMirrowSpread.h"
#include "pendrel/CvParameterPendrel.h"
#include "pendrel/PendrelAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // The delay texts read "Tempo Sync" and "Spread Mode" from their processor.
    class PendrelDelayTexts : public ::testing::Test
    {
    protected:
        std::string textOf (int index, float normalised)
        {
            return processor.getCvParameter (index)->getText (normalised, 1024).toStdString();
        }

        void setTempoSync (bool on)
        {
            processor.getCvParameter (PendrelAudioProcessor::tempoSyncIndex)->setValue (on ? 1.0f : 0.0f);
        }

        // The three items lie at 0, 0.5 and 1 on the normalised scale: item 1, the offset mode, is
        // stored as 1 / 2 = 0.5.
        void setSpreadMode (int item)
        {
            processor.getCvParameter (PendrelAudioProcessor::spreadModeIndex)->setValue (item / 2.0f);
        }

        PendrelAudioProcessor processor;
    };

    // At its default of 0.5 the delay reads "1/8th" and not the "1.255 s" of free time, so this
    // also shows that tempo sync starts switched on.
    TEST_F (PendrelDelayTexts, FreshInstanceShowsTheEighthNoteAndAnOpenFilter)
    {
        EXPECT_EQ (processor.getCvParameter (PendrelAudioProcessor::delayTimeIndex)->getCurrentText (3), "1/8th");
        EXPECT_EQ (processor.getCvParameter (PendrelAudioProcessor::filterIndex)->getCurrentText (3), "OFF");
        EXPECT_EQ (processor.getCvParameter (PendrelAudioProcessor::driveIndex)->getCurrentText (3), "1.0x");
        EXPECT_EQ (processor.getCvParameter (PendrelAudioProcessor::outGainIndex)->getCurrentText (3), "1.0x");
    }

    TEST_F (PendrelDelayTexts, DelayTimeFollowsTempoSync)
    {
        // clang-format off
        const std::tuple<bool, float, const char*> rows[] = {
            { true, 0.5f, "1/8th" },
            { true, 0.35f, "1/32nd D" },  // 0.3499999940 x 20 is just below 7: division 6 plays
            { true, 0.0f, "1/64th T" },
            { true, 1.0f, "1" },
            { true, 0.999f, "1" },
            { false, 0.0f, "5.00 ms" },
            { false, 0.5f, "1.255 s" },
            { false, 1.0f, "10.000 s" },
        };
        // clang-format on

        for (const auto& [sync, x, expected] : rows)
        {
            setTempoSync (sync);
            EXPECT_EQ (textOf (PendrelAudioProcessor::delayTimeIndex, x), expected)
                << (sync ? "synced" : "free") << ", x = " << x;
        }
    }

    TEST_F (PendrelDelayTexts, RightDelayBySpreadModeAndTempoSync)
    {
        constexpr int linked = 0, offset = 1, independent = 2;

        // An offset counts from the centre: x = 0.75 gives (0.25 x 2)^3 x 10 = +1.250 s, and 0.51
        // gives 0.02^3 x 10 s = 0.08 ms. The independent mode cubes x itself and adds 5 ms. With
        // tempo sync, 0.75 and 0.25 lie equally far from the centre and differ in sign alone.
        const std::tuple<int, bool, float, const char*> rows[] = {
            { offset, false, 0.5f, "NONE" },
            { offset, true, 0.5f, "NONE" },
            { offset, false, 0.75f, "+1.250 s" },
            { offset, false, 0.25f, "-1.250 s" },
            { offset, false, 1.0f, "+10.000 s" },
            { offset, false, 0.51f, "+0.08 ms" }, // no 5 ms floor for an offset
            { offset, true, 0.75f, "+1/8th" },
            { offset, true, 0.25f, "-1/8th" },
            { independent, false, 0.25f, "161 ms" },
            { independent, false, 0.5f, "1.255 s" },
            { independent, true, 0.5f, "1/8th" },
            { linked, false, 0.0f, "5.00 ms" },
        };

        for (const auto& [mode, sync, x, expected] : rows)
        {
            setSpreadMode (mode);
            setTempoSync (sync);
            EXPECT_EQ (textOf (PendrelAudioProcessor::delayRightTimeIndex, x), expected)
                << "spread mode " << mode << (sync ? ", synced" : ", free") << ", x = " << x;
        }
    }
}
