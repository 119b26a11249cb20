#include "gam/Domain.h"
#include "pendrel/PendrelDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    // Channels take the kit's rate when they are built, so each test sets it
    // first and puts 44100 back afterwards.
    class PendrelChannel : public ::testing::TestWithParam<double>
    {
    protected:
        void SetUp() override
        {
            gam::Domain::setSampleRate (GetParam());
            channel = std::make_unique<PendrelDSP> (windows);
            channel->prepare();
        }

        void TearDown() override
        {
            channel.reset();
            gam::Domain::setSampleRate (44100.0);
        }

        // Samples in one 10 ms segment of the clear timer.
        int segment() const { return (int) (0.01 * GetParam()); }

        // The buffer index the next write goes to.
        uint32_t nextWriteIndex() const
        {
            const auto& line = channel->getLine().getLine();
            return line.getWritePhase() >> (32 - line.getSizeBits());
        }

        float lineAt (uint32_t index) const { return channel->getLine().getLine().getBuffer()[index]; }

        // Writes a marker, keeps feeding a constant and returns after how
        // many further samples the marker was gone (-1: not within limit).
        int samplesUntilCleared (int limit, bool requestFirst)
        {
            const auto marker = nextWriteIndex();
            channel->processSample (0.25f);

            if (requestFirst)
                channel->requestClear();

            for (int i = 0; i < limit; ++i)
            {
                channel->processSample (0.25f);

                if (lineAt (marker) == 0.0f)
                    return i;
            }

            return -1;
        }

        PendrelTapWindows windows;
        std::unique_ptr<PendrelDSP> channel;
    };

    TEST_P (PendrelChannel, ClearTiming)
    {
        const int n = segment();

        // A new channel's timer is already running out (hold and fall, 2n):
        // a request waits for it, restarts it and is served n + 1 samples
        // after the restart, about 30 ms in.
        channel->requestClear();
        EXPECT_EQ (samplesUntilCleared (10 * n, false), 3 * n + 1) << "first request";

        // Served, the timer is released and runs out again; a request in the
        // meantime waits for that as well.
        EXPECT_EQ (samplesUntilCleared (10 * n, true), 3 * n + 1) << "request while the timer runs out";

        // A request that finds the timer finished is served n + 1 samples later.
        for (int i = 0; i < 3 * n; ++i)
            channel->processSample (0.25f);

        EXPECT_EQ (samplesUntilCleared (10 * n, true), n + 1) << "request with the timer at rest";
        EXPECT_FALSE (channel->isClearRequested());
    }

    TEST_P (PendrelChannel, ClearedChannelStartsSilent)
    {
        // Both ways of emptying the channel also empty the filter, the DC
        // blocker and the feedback: afterwards silence in gives exact silence.
        for (const bool atOnce : { true, false })
        {
            SetUp();
            channel->setFeedback (0.8f);
            channel->setResonance (4.0);
            channel->setCutoffTarget (800.0);
            channel->setTempoSyncOn (false);
            channel->setMainValue (0.2f);

            const int loud = (int) (0.5 * GetParam());

            for (int i = 0; i < loud; ++i)
                channel->processSample (0.6f + 0.3f * (float) std::sin (i * 0.05));

            int cleared = 0;

            if (atOnce)
            {
                channel->clearNow();
            }
            else
            {
                channel->requestClear();

                // The line is emptied at the latest 3n + 2 samples later (see above).
                while (channel->isClearRequested())
                {
                    channel->processSample (0.0f);
                    ++cleared;
                }

                ASSERT_LE (cleared, 3 * segment() + 2);
            }

            EXPECT_EQ (channel->getLastOutput(), 0.0f) << (atOnce ? "at once" : "on request");

            for (int i = 0; i < 2000; ++i)
                ASSERT_EQ (channel->processSample (0.0f), 0.0f)
                    << (atOnce ? "at once" : "on request") << ", sample " << i << " after the clear";

            TearDown();
        }
    }

    TEST_P (PendrelChannel, DelayTimeRules)
    {
        struct Row
        {
            const char* name;
            bool sync;
            float main;
            bool offsetOn;
            float offset;
            float expectedSeconds;
        };

        // Tempo 120 bpm.
        const Row rows[] = {
            { "free 0", false, 0.0f, false, 0.0f, 0.005f },
            { "free 1 (limited)", false, 1.0f, false, 0.0f, 10.0f },
            { "free 0.5", false, 0.5f, false, 0.0f, 1.255f },
            { "synced 0.5, eighth", true, 0.5f, false, 0.0f, 0.25f },
            { "synced 1, whole note", true, 1.0f, false, 0.0f, 2.0f },
            { "synced 0.35, dotted 32nd", true, 0.35f, false, 0.0f, 0.09375f },
            { "free offset -0.5", false, 0.5f, true, -0.5f, 0.005f },
            { "free offset +1 (limited)", false, 0.5f, true, 1.0f, 10.0f },
            { "free offset +0.2", false, 0.5f, true, 0.2f, 1.335f },
            { "synced offset -0.5 (limited)", true, 0.5f, true, -0.5f, 0.005f },
            { "synced offset +0.5", true, 0.5f, true, 0.5f, 0.5f },
            { "offset off ignores the value", false, 0.5f, false, 0.7f, 1.255f },
        };

        for (const auto& row : rows)
        {
            channel->setTempoSyncOn (row.sync);
            channel->setMainValue (row.main);
            channel->setOffset (row.offsetOn, row.offset);
            channel->processSample (0.0f);
            EXPECT_FLOAT_EQ (channel->getDelaySeconds(), row.expectedSeconds) << row.name;
        }
    }

    TEST_P (PendrelChannel, TapsFollowTheTimeAtTheirOwnWrapsAndJitterStaysInBounds)
    {
        const auto rate = GetParam();
        channel->setTempoSyncOn (false);
        channel->setMainValue (0.3f); // 0.275 s

        const auto& line = channel->getLine();
        const auto seconds = 0.3f * 0.3f * 0.3f * 10.0f + 0.005f;

        // Without jitter the taps sit exactly on the time once both clocks
        // have wrapped, whatever the noise does.
        for (int i = 0; i < (int) (0.11 * rate); ++i)
            channel->processSample (0.0f);

        const auto exact = line.getLine().getPhaseForSeconds (seconds);
        EXPECT_EQ (line.getTapOffset (0), exact);
        EXPECT_EQ (line.getTapOffset (1), exact);

        const auto jitter = 0.5f;
        channel->setJitterAmount (jitter);
        const auto shortest = line.getLine().getPhaseForSeconds (seconds * (1.0f - jitter));
        const auto longest = line.getLine().getPhaseForSeconds (seconds * (1.0f + jitter));
        int moved = 0;

        for (int i = 0; i < (int) (5.0 * rate); ++i)
        {
            channel->processSample (0.0f);

            for (int tap = 0; tap < 2; ++tap)
            {
                const auto offset = line.getTapOffset (tap);
                ASSERT_GE (offset, shortest) << "tap " << tap << ", sample " << i;
                ASSERT_LE (offset, longest) << "tap " << tap << ", sample " << i;
                moved += offset != exact ? 1 : 0;
            }
        }

        EXPECT_GT (moved, 0);
    }

    INSTANTIATE_TEST_SUITE_P (Rates, PendrelChannel, ::testing::Values (44100.0, 48000.0, 96000.0));

    TEST (PendrelChannelClear, TimedByThePreparedRateNotTheRateAtConstruction)
    {
        // The kit's rate is shared: a channel is often built while another
        // instance has set a different one, and only its own preparation
        // brings the rate it will run at.
        struct Row
        {
            double builtAt, preparedAt;
        };

        const Row rows[] = { { 96000.0, 44100.0 }, { 192000.0, 44100.0 }, { 44100.0, 96000.0 }, { 48000.0, 48000.0 } };

        for (const auto& row : rows)
        {
            PendrelTapWindows windows;
            gam::Domain::setSampleRate (row.builtAt);
            PendrelDSP channel (windows);
            gam::Domain::setSampleRate (row.preparedAt);
            channel.prepare();
            channel.requestClear();

            // The first sample goes in before the request is served; the
            // line is empty again when it is gone.
            const auto& line = channel.getLine().getLine();
            const auto first = line.getWritePhase() >> (32 - line.getSizeBits());
            int samples = 0;

            do
            {
                channel.processSample (0.25f);
                ++samples;
            }
            while (line.getBuffer()[first] != 0.0f && samples < (int) row.builtAt);

            // The new channel's timer holds and falls (2n) before the
            // request restarts it; its rise (n) later the line is emptied,
            // as in ClearTiming: about 30 ms at the prepared rate.
            const int n = (int) (0.01 * row.preparedAt);
            EXPECT_EQ (samples, 3 * n + 3)
                << "built at " << row.builtAt << " Hz, prepared at " << row.preparedAt << " Hz: the line was emptied "
                << 1000.0 * samples / row.preparedAt << " ms in";
        }

        gam::Domain::setSampleRate (44100.0);
    }

    // Blocks take other roads than single samples (the taps of a whole run
    // read first, the two channels' loops side by side, smoothers at rest
    // stepped once); what comes out must be the same to the last bit.
    TEST (PendrelChannelBlocks, BlocksSoundExactlyAsSampleBySample)
    {
        struct Settings
        {
            bool sync;
            float main, feedback, jitter;
            double cutoffHz, q;
            int mode;
            float offset;
            double outputGain;
        };

        struct Row
        {
            const char* name;
            double rate;
            Settings first, later; // later: from a third of the way on
            bool clearMidway;
        };

        const Settings defaults { true, 0.5f, 0.0f, 0.0f, 20020.0, 1.0, 0, 0.0f, 1.0 };

        // clang-format off
        const Row rows[] = {
            { "defaults", 48000.0, defaults, defaults, false },
            { "feedback and jitter", 44100.0, { true, 0.35f, 0.6f, 0.7f, 20020.0, 1.0, 0, 0.0f, 1.0 },
              { true, 0.35f, 0.6f, 0.7f, 20020.0, 1.0, 0, 0.0f, 1.0 }, false },
            { "settings change: cut-off and gain glide", 96000.0, { false, 0.2f, 0.7f, 0.3f, 900.0, 2.5, 0, 0.2f, 1.0 },
              { false, 0.25f, 0.5f, 0.3f, 3000.0, 1.2, 0, -0.1f, 2.5 }, false },
            { "band-pass and high-pass, offset", 48000.0, { true, 0.6f, 0.8f, 0.2f, 1500.0, 3.0, 2, 0.5f, 0.7 },
              { true, 0.6f, 0.8f, 0.2f, 400.0, 3.0, 1, -0.3f, 0.7 }, false },
            { "clear request", 48000.0, { false, 0.1f, 0.8f, 0.5f, 20020.0, 1.0, 0, 0.0f, 1.0 },
              { false, 0.1f, 0.8f, 0.5f, 20020.0, 1.0, 0, 0.0f, 1.0 }, true },
            { "5 ms at 8 kHz: taps inside a run", 8000.0, { false, 0.0f, 0.9f, 0.0f, 20020.0, 1.0, 0, 0.0f, 1.0 },
              { false, 0.0f, 0.9f, 0.4f, 2000.0, 1.0, 0, 0.0f, 1.0 }, false },
        };
        // clang-format on

        const auto apply = [] (PendrelDSP& channel, const Settings& settings)
        {
            channel.setTempoSyncOn (settings.sync);
            channel.setMainValue (settings.main);
            channel.setOffset (settings.offset != 0.0f, settings.offset);
            channel.setFeedback (settings.feedback);
            channel.setJitterAmount (settings.jitter);
            channel.setCutoffTarget (settings.cutoffHz);
            channel.setResonance (settings.q);
            channel.setFilterMode (settings.mode);
            channel.setOutputGainTarget (settings.outputGain);
        };

        const int chunkSizes[] = { 1, 37, 128, 300, 5, 100, 64, 2 };

        for (const auto& row : rows)
        {
            gam::Domain::setSampleRate (row.rate);

            // Blocks: a stereo pair and a channel alone; sample by sample:
            // their twins, with the same jitter noise.
            PendrelTapWindows blockWindows, singleWindows, aloneWindows, aloneSingleWindows;
            PendrelDSP blockLeft (blockWindows), blockRight (blockWindows), alone (aloneWindows);
            PendrelDSP singleLeft (singleWindows), singleRight (singleWindows), aloneSingle (aloneSingleWindows);
            PendrelDSP* const blocks[] = { &blockLeft, &blockRight, &alone };
            PendrelDSP* const singles[] = { &singleLeft, &singleRight, &aloneSingle };

            for (int c = 0; c < 3; ++c)
            {
                for (auto* channel : { blocks[c], singles[c] })
                {
                    channel->prepare();
                    channel->seedJitter (1000u + (uint32_t) c);
                    apply (*channel, row.first);
                }
            }

            const int total = (int) (1.2 * row.rate);
            std::vector<float> inputs[3], outputs[3];

            for (int c = 0; c < 3; ++c)
            {
                inputs[c].resize ((size_t) total);
                outputs[c].resize ((size_t) total);

                for (int i = 0; i < total; ++i)
                    inputs[c][(size_t) i] =
                        0.4f * (float) std::sin (0.013 * i * (c + 1)) + (i % 4000 == 0 ? 0.9f : 0.0f);
            }

            int position = 0;

            for (int chunk = 0; position < total; ++chunk)
            {
                const auto n = std::min (chunkSizes[chunk % 8], total - position);

                if (position >= total / 3 && position - n < total / 3)
                {
                    for (int c = 0; c < 3; ++c)
                    {
                        apply (*blocks[c], row.later);
                        apply (*singles[c], row.later);

                        if (row.clearMidway)
                        {
                            blocks[c]->requestClear();
                            singles[c]->requestClear();
                        }
                    }
                }

                PendrelDSP::processStereoBlock (blockLeft, inputs[0].data() + position, outputs[0].data() + position,
                                                blockRight, inputs[1].data() + position, outputs[1].data() + position,
                                                n);
                alone.processBlock (inputs[2].data() + position, outputs[2].data() + position, n);

                for (int c = 0; c < 3; ++c)
                {
                    for (int i = position; i < position + n; ++i)
                    {
                        const auto expected = singles[c]->processSample (inputs[c][(size_t) i]);
                        ASSERT_EQ (outputs[c][(size_t) i], expected)
                            << row.name << ", channel " << c << ", sample " << i;
                    }

                    ASSERT_EQ (blocks[c]->getLine().getTapOffset (0), singles[c]->getLine().getTapOffset (0))
                        << row.name;
                    ASSERT_EQ (blocks[c]->getLine().getTapOffset (1), singles[c]->getLine().getTapOffset (1))
                        << row.name;
                }

                position += n;
            }

            EXPECT_GT (std::abs (singleLeft.getLastOutput()) + std::abs (singleRight.getLastOutput()), 0.0f)
                << row.name;
        }

        gam::Domain::setSampleRate (44100.0);
    }
}
