#include "KestrumRateFixture.h"

#include "framework/processor/CvParameter.h"
#include "kestrum/DelayLine.h"
#include "kestrum/VantorAudioProcessor.h"
#include "kestrum/VantorDSP.h"

#include <cmath>

namespace
{
    using KestrumDelayLineTest = KestrumRateFixture;

    double ramp (int n)
    {
        return 0.001 * (n + 1);
    }
} // namespace

TEST_F (KestrumDelayLineTest, GlidesToANewDelayInExactlyPointThreeSeconds)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        setRates (rate);
        DelayLine line (0.0, 0.5);
        line.prepare (rate);
        line.setTarget (0.2);

        const auto glide = (int) (0.3 * rate);
        const auto delaySamples = (int) std::lround (0.2 * rate);
        std::vector<double> written;

        for (int n = 0; n < glide + 2000; ++n)
        {
            written.push_back (ramp (n));
            const auto y = line.process (ramp (n));

            if (n == glide / 2 - 1)
            {
                EXPECT_NEAR (line.getCurrentDelay(), 0.1, 1e-9) << rate << " Hz: halfway through the glide";
            }

            if (n >= glide)
            {
                ASSERT_FLOAT_EQ ((float) y, (float) written[(size_t) (n - delaySamples)])
                    << rate << " Hz, sample " << n;
            }
        }

        EXPECT_EQ (line.getCurrentDelay(), 0.2) << rate;
    }
}

// The delayed signal is never filtered at rest, whatever the time: a glide
// moves the read steadily from one whole delay to the next (between two
// samples only while it moves, so it never clicks) and stands on a whole
// delay when it ends, even when the target changes halfway.
TEST_F (KestrumDelayLineTest, AGlideMovesSmoothlyAndEndsOnAWholeDelay)
{
    struct Case
    {
        const char* name;
        double rate;
        double firstTarget, secondTarget; // seconds; the second arrives halfway through the first glide
    };

    const Case cases[] = {
        { "25 ms at 44.1 kHz (1102.5 samples)", 44100.0, 0.025, 0.025 },
        { "0 to 12.5 ms, then 9.99 ms, at 48 kHz", 48000.0, 0.0125, 0.00999 },
        { "longest lookahead at 96 kHz, then 0.6 ms", 96000.0, 0.1, 0.0006 },
    };

    for (const auto& c : cases)
    {
        setRates (c.rate);
        DelayLine line (0.0, 0.1);
        line.prepare (c.rate);

        const auto glide = (int) (0.3 * c.rate);
        const auto frequency = 100.0;
        auto input = [&] (int n) { return std::sin (juce::MathConstants<double>::twoPi * frequency * n / c.rate); };

        // A delay moving by less than a sample per sample can steepen the
        // signal a little, never step it.
        const auto steepest = juce::MathConstants<double>::twoPi * frequency / c.rate;
        auto previous = line.process (input (0));
        auto worstStep = 0.0;

        line.setTarget (c.firstTarget);

        for (int n = 1; n < 3 * glide; ++n)
        {
            if (n == glide / 2)
                line.setTarget (c.secondTarget);

            const auto y = line.process (input (n));
            worstStep = std::max (worstStep, std::abs (y - previous));
            previous = y;
        }

        EXPECT_LT (worstStep, 1.5 * steepest) << c.name;

        const auto whole = DelayLine::wholeSamples (c.secondTarget, c.rate);
        EXPECT_EQ (line.getCurrentDelaySamples(), (double) whole) << c.name;

        // An impulse now comes out as one sample, exactly the whole delay
        // later (once the sine has left the line).
        for (int n = 0; n < line.getLength(); ++n)
            line.process (0.0);

        std::vector<double> output;

        for (int n = 0; n < whole + 8; ++n)
            output.push_back (line.process (n == 0 ? 1.0 : 0.0));

        for (int n = 0; n < whole + 8; ++n)
            EXPECT_EQ (output[(size_t) n], n == whole ? 1.0 : 0.0)
                << c.name << ", " << n << " samples after the impulse";
    }
}

TEST_F (KestrumDelayLineTest, ZeroDelayPassesTheSampleJustWritten)
{
    DelayLine line (0.0, 0.5);

    for (int n = 0; n < 100; ++n)
        ASSERT_EQ (line.process (ramp (n)), (double) (float) ramp (n)) << n;
}

TEST_F (KestrumDelayLineTest, AnotherInstancesRateChangeNeverReplacesTheBuffer)
{
    // Prepared at 44.1 kHz; another instance then prepares the process at
    // 192 kHz while this one keeps processing: the wrap point moves inside
    // the buffer already there, and the delay follows the new rate.
    setRates (44100.0);
    DelayLine line (0.1, 0.5);
    line.prepare (44100.0);
    const auto preparedLength = line.getLength();

    for (int n = 0; n < 5000; ++n)
        line.process (ramp (n));

    SampleRate::instance().setRate (192000.0);
    EXPECT_LE (line.getLength(), preparedLength);
    EXPECT_EQ (line.getRampLength(), (int) (0.3 * 192000.0));

    for (int n = 0; n < 50000; ++n)
        ASSERT_TRUE (std::isfinite (line.process (ramp (n))));

    // Its own next preparation makes room for the new rate: the longest
    // delay and the sample it reads.
    line.prepare (192000.0);
    EXPECT_EQ (line.getLength(), (int) (0.5 * 192000.0) + 1);
}

TEST_F (KestrumDelayLineTest, ReportedLatencyMatchesTheDelayedAudio)
{
    struct Case
    {
        double rate;
        float lookahead; // normalised
        int latency;
    };

    // x = sqrt (t / 0.1): t = 0.01 s and 0.1 s.
    const Case cases[] = {
        { 44100.0, std::sqrt (0.1f), 441 },
        { 48000.0, std::sqrt (0.1f), 480 },
        { 96000.0, std::sqrt (0.1f), 960 },
        { 48000.0, 1.0f, 4800 },
        { 48000.0, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        VantorAudioProcessor p;
        p.getCvParameter (VantorAudioProcessor::lookaheadIndex)->setValueFromUI (c.lookahead);
        p.setRateAndBufferSizeDetails (c.rate, 512);
        p.prepareToPlay (c.rate, 512);

        // Let the lookahead glide settle, then send an impulse.
        juce::AudioBuffer<float> buffer (4, 512);
        juce::MidiBuffer midi;
        const auto settleBlocks = (int) (0.4 * c.rate) / 512 + 1;

        for (int b = 0; b < settleBlocks; ++b)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
        }

        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.rate << " Hz, x = " << c.lookahead;

        int found = -1, position = 0;

        for (int b = 0; b < 12 && found < 0; ++b)
        {
            buffer.clear();
            if (b == 0)
                buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);

            p.processBlock (buffer, midi);

            for (int i = 0; i < 512 && found < 0; ++i, ++position)
                if (std::abs (buffer.getSample (0, i)) > 0.5f)
                    found = position;
        }

        EXPECT_EQ (found, c.latency) << c.rate << " Hz, x = " << c.lookahead;
    }
}

TEST_F (KestrumDelayLineTest, ALookaheadThatStartsStandsAtItsTargetWhileAChangeWhilePlayingGlides)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int latency = 480; // 0.01 s
    const auto lookahead = std::sqrt (0.1f);

    enum class Start
    {
        preparation,
        stateLoad,
        changeWhilePlaying
    };

    struct Case
    {
        const char* name;
        Start start;
    };

    const Case cases[] = {
        { "set before preparation", Start::preparation },
        { "loaded with a state while prepared", Start::stateLoad },
        { "changed while playing", Start::changeWhilePlaying },
    };

    for (const auto& c : cases)
    {
        VantorAudioProcessor p;
        auto* parameter = p.getCvParameter (VantorAudioProcessor::lookaheadIndex);
        p.setRateAndBufferSizeDetails (rate, blockSize);

        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;

        if (c.start == Start::preparation)
            parameter->setValueFromUI (lookahead);

        p.prepareToPlay (rate, blockSize);

        // A few blocks at no lookahead first, as a session plays.
        if (c.start != Start::preparation)
        {
            for (int b = 0; b < 4; ++b)
            {
                buffer.clear();
                p.processBlock (buffer, midi);
            }

            if (c.start == Start::stateLoad)
            {
                juce::MemoryBlock state;
                parameter->setValueFromUI (lookahead);
                p.getStateInformation (state);
                parameter->setValueFromUI (0.0f);
                p.setStateInformation (state.getData(), (int) state.getSize());
                ASSERT_EQ (parameter->getValue(), lookahead) << c.name;
            }
            else
            {
                parameter->setValueFromUI (lookahead);
            }
        }

        // An impulse at once: the host is told the latency with this block.
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        p.processBlock (buffer, midi);

        int found = -1;

        for (int i = 0; i < blockSize && found < 0; ++i)
            if (std::abs (buffer.getSample (0, i)) > 0.5f)
                found = i;

        EXPECT_EQ (p.getLatencySamples(), latency) << c.name;

        if (c.start == Start::changeWhilePlaying)
        {
            // The glide has hardly begun: the impulse is not yet held back
            // by the full lookahead.
            EXPECT_LT (found, latency) << c.name;
        }
        else
        {
            EXPECT_EQ (found, latency) << c.name;
        }
    }
}

// Silence through a line that passes its input: once the line holds nothing
// but zeros, a run of zeros only moves the write position. A signal that
// comes back with a lookahead that starts at once, reading into the silence,
// must hear what a line written sample by sample holds, also when another
// instance moved the rate (and with it the line's length) in the silence.
TEST_F (KestrumDelayLineTest, ZerosOverZerosLeaveTheLineAsWritingThemWould)
{
    for (const bool rateMovesInTheSilence : { false, true })
    {
        setRates (48000.0);
        DelayLine inRuns (0.0, 0.1), sampleBySample (0.0, 0.1);
        inRuns.prepare (48000.0);
        sampleBySample.prepare (48000.0);

        // Signal all round the line.
        for (int n = 0; n < 6000; ++n)
            ASSERT_EQ (inRuns.process (ramp (n)), sampleBySample.process (ramp (n)));

        const auto silence = 3 * inRuns.getLength() + 17;

        for (int done = 0; done < silence; done += 37)
        {
            // Shorter as the silence starts, the old length again halfway:
            // the samples past the shorter length still hold the signal.
            if (rateMovesInTheSilence && done == 0)
                SampleRate::instance().setRate (44100.0);

            if (rateMovesInTheSilence && done >= silence / 2 && done < silence / 2 + 37)
                SampleRate::instance().setRate (48000.0);

            const auto run = std::min (37, silence - done);
            inRuns.passThroughZeros (run);

            for (int k = 0; k < run; ++k)
                sampleBySample.passThrough (0.0);

            ASSERT_EQ (inRuns.getLastOutput(), sampleBySample.getLastOutput()) << done;
        }

        // A lookahead that starts at once (a loaded state) reads straight
        // into the silence.
        inRuns.jumpTo (0.09);
        sampleBySample.jumpTo (0.09);

        for (int n = 0; n < 20000; ++n)
            ASSERT_EQ (inRuns.process (ramp (n)), sampleBySample.process (ramp (n)))
                << "sample " << n << (rateMovesInTheSilence ? ", the rate moved" : "");
    }
}
