#include "gam/Domain.h"
#include "pendrel/CvMultitap.h"

#include <gtest/gtest.h>

namespace
{
    class CvMultitapTest : public ::testing::Test
    {
    protected:
        void SetUp() override { gam::Domain::setSampleRate (44100.0); }
        void TearDown() override { gam::Domain::setSampleRate (44100.0); }

        static int countNonZero (const CvMultitap& line)
        {
            int count = 0;

            for (int i = 0; i < line.getLine().getSize(); ++i)
                count += line.getLine().getBuffer()[i] != 0.0f ? 1 : 0;

            return count;
        }
    };

    TEST_F (CvMultitapTest, ClearEmptiesEverythingWrittenSinceTheLastClear)
    {
        CvMultitap line (0.001, 2);   // 44 samples: a 64-sample buffer
        ASSERT_EQ (line.getLine().getSize(), 64);

        // Runs of writes between clears: short, one short of the buffer, the
        // whole buffer, and wrapped round it more than once.
        for (const int written : { 3, 63, 64, 64 * 2 + 17, 1 })
        {
            for (int i = 0; i < written; ++i)
                line.write (1.0f + (float) i);

            ASSERT_EQ (countNonZero (line), std::min (written, 64)) << written << " written";
            const auto writePhase = line.getLine().getWritePhase();
            line.clear();
            EXPECT_EQ (countNonZero (line), 0) << written << " written";
            EXPECT_EQ (line.getLine().getWritePhase(), writePhase) << "the write position stays";
        }
    }

    TEST_F (CvMultitapTest, PrepareReplacesTheBufferOnlyForANewRate)
    {
        CvMultitap line (10.0, 2);
        line.setTapSeconds (0, 0.5f);
        const auto offset = line.getTapOffset (0);

        for (int i = 0; i < 100; ++i)
            line.write (0.5f);

        line.prepare();   // same rate: contents and position stay
        EXPECT_EQ (countNonZero (line), 100);
        EXPECT_EQ (line.getLine().getSize(), 1 << 19);

        gam::Domain::setSampleRate (96000.0);
        EXPECT_EQ (line.getLine().getSize(), 1 << 19) << "a rate change alone never touches the buffer";
        EXPECT_EQ (countNonZero (line), 100);

        line.prepare();
        EXPECT_EQ (line.getLine().getSize(), 1 << 20);
        EXPECT_EQ (countNonZero (line), 0);
        EXPECT_EQ (line.getTapOffset (0), offset) << "taps keep their offsets until they are next set";

        // Back down: a buffer of the smaller size again, and clearing after
        // the replacement touches nothing it need not.
        gam::Domain::setSampleRate (48000.0);
        line.prepare();
        EXPECT_EQ (line.getLine().getSize(), 1 << 19);
        line.write (0.25f);
        line.clear();
        EXPECT_EQ (countNonZero (line), 0);
    }
}
