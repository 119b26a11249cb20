#include "gam/Domain.h"
#include "pendrel/CvMultitap.h"

#include <gtest/gtest.h>

#include <cmath>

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
        CvMultitap line (0.001, 2); // 44 samples: a 64-sample buffer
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

    TEST_F (CvMultitapTest, RunsReadAndWriteAsSampleBySampleAcrossTheBufferEnd)
    {
        // Two lines with the same history; one goes a sample at a time (write,
        // then read behind it), the other a run at a time (reads for the run
        // first, then its writes). Runs start at every position of a 64-sample
        // buffer, so some cross its end.
        CvMultitap single (0.001, 2), runs (0.001, 2);
        ASSERT_EQ (single.getLine().getSize(), 64);

        const auto unit = single.getLine().getPhaseUnitsPerSample();
        auto signal = [] (int i) { return std::sin (0.37f * (float) i) + 0.01f * (float) (i % 7); };

        for (int i = 0; i < 64; ++i)
        {
            single.write (signal (i));
            runs.write (signal (i));
        }

        struct Row
        {
            const char* name;
            uint32_t offset;
        };

        // Whole and fractional delays that no read of a 12-sample run can reach
        // into the run's own writes, and offset 0 (a read of the sample the
        // next write replaces).
        const Row rows[] = { { "14 samples", 14 * unit },
                             { "20.25 samples", 20 * unit + unit / 4 },
                             { "63.5 samples", 63 * unit + unit / 2 },
                             { "zero", 0 } };
        const int runLength = 12;
        int n = 64;

        for (const auto& row : rows)
        {
            ASSERT_FALSE (runs.reachesWrites (row.offset, runLength)) << row.name;

            for (int start = 0; start < 64; ++start, n += runLength)
            {
                float expected[runLength], read[runLength], written[runLength];

                for (int k = 0; k < runLength; ++k)
                {
                    written[k] = signal (n + k);
                    single.write (written[k]);
                    expected[k] = single.getLine().readDelay (row.offset);
                }

                runs.readAhead (row.offset, 0, runLength, read);
                runs.writeRun (written, runLength);

                for (int k = 0; k < runLength; ++k)
                    ASSERT_EQ (read[k], expected[k]) << row.name << ", run from " << start << ", read " << k;

                ASSERT_EQ (runs.getLine().getWritePhase(), single.getLine().getWritePhase()) << row.name;
            }
        }

        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (runs.getLine().getBuffer()[i], single.getLine().getBuffer()[i]) << "sample " << i;

        // Reads that would meet the run's own writes are refused.
        EXPECT_TRUE (runs.reachesWrites (unit, runLength));
        EXPECT_TRUE (runs.reachesWrites ((runLength + 1) * unit, runLength));
        EXPECT_FALSE (runs.reachesWrites ((runLength + 2) * unit, runLength));
    }

    TEST_F (CvMultitapTest, PrepareReplacesTheBufferOnlyForANewRate)
    {
        CvMultitap line (10.0, 2);
        line.setTapSeconds (0, 0.5f);
        const auto offset = line.getTapOffset (0);

        for (int i = 0; i < 100; ++i)
            line.write (0.5f);

        line.prepare(); // same rate: contents and position stay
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
