/*
 * Plays impulses and sines through a whole processor at three sample rates and compares the output
 * with reference formulas. In the fixture, create builds and prepares an instance, the setters
 * choose its settings, and render feeds it a buffer in blocks while moving a simulated transport.
 * Settings must follow create, which replaces the processor and resets the transport. Echo
 * positions are mostly checked by expectEcho, while other tests look at peaks, levels or
 * allocations. A separate test at the end compares the delay labels with the delay times in use.
 */
#include "framework/dsp/CvTempoSync.h"
#include "framework/processor/CvParameter.h"
#include "gam/Domain.h"
#include "pendrel/PendrelAudioProcessor.h"
#include "pendrel/PendrelDSP.h"
#if CORVANE_ALLOCATION_HOOKS
 #include "tests/support/CvAllocationGuard.h"
#endif
#include "tests/support/CvSignalChecks.h"
#include "tests/support/PendrelReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
    using P = PendrelAudioProcessor;

    using namespace PendrelReference;

    // Also the largest block announced in prepare, so render must not pass a longer one.
    constexpr int blockSize = 512;

    // The end is exclusive, while getMagnitude takes a start and a length.
    float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
    {
        return buffer.getMagnitude (channel, start, end - start);
    }

    class TestPlayHead : public juce::AudioPlayHead
    {
    public:
        // Built from the fields at each call, so a test can change the tempo or stop the transport
        // between two renders.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (playing);
            info.setTimeInSamples (timeInSamples);
            return info;
        }

        double bpm = 120.0;
        bool playing = true;
        juce::int64 timeInSamples = 0;
    };

    // A Pendrel instance driven the way a host drives it, block by block at
    // the rate of the test's parameter.
    class PendrelSound : public ::testing::TestWithParam<double>
    {
    protected:
        // The wrapper type and the kit's rate are global, so they are put back even when a failed
        // assertion ends a test early.
        void TearDown() override
        {
            processor.reset();
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            gam::Domain::setSampleRate (44100.0);
        }

        double rate() const { return GetParam(); }
        // Rounds to the nearest sample: 0.25 s is 11025 samples at 44.1 kHz.
        int samples (double seconds) const { return (int) std::lround (seconds * rate()); }

        // A negative numInputs means as many inputs as outputs, but at least one.
        void create (int numOutputs = 2, bool asAudioUnit = false, int numInputs = -1)
        {
            // The old instance goes first, so two never exist at once with the same play head.
            processor.reset();

            // JUCE reads this type in the AudioProcessor constructor, so it must be set before the
            // instance is made. It is put back right after, or later processors would count as
            // Audio Units too.
            if (asAudioUnit)
                juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AudioUnit);

            processor = std::make_unique<P>();
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

            numInputs = numInputs < 0 ? std::max (1, numOutputs) : numInputs;

            // Two in and two out keep the layout the processor is constructed with; other counts
            // must be requested before preparing.
            if (numOutputs != 2 || numInputs != 2)
            {
                auto channels = [] (int n)
                { return n == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (n); };

                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses = { channels (numInputs) };
                layout.outputBuses = { channels (numOutputs) };
                ASSERT_TRUE (processor->setBusesLayout (layout));
            }

            // Undoes what an earlier row left behind, such as another tempo or a stopped
            // transport.
            playHead.bpm = 120.0;
            playHead.playing = true;
            playHead.timeInSamples = 0;
            processor->setPlayHead (&playHead);
            prepare();
        }

        // Separate from create so that a test can prepare the same instance again while its delay
        // lines still hold sound.
        void prepare()
        {
            processor->setRateAndBufferSizeDetails (rate(), blockSize);
            processor->prepareToPlay (rate(), blockSize);
        }

        void set (int index, float normalised) { processor->getCvParameter (index)->setValue (normalised); }
        // For parameters with three items: 0, 1 and 2 become 0, 0.5 and 1.
        void setItem (int index, int item) { set (index, item / 2.0f); }

        // Wet only, high-pass at 20 Hz: close to a bare delay line.
        void createWetOnly (int numOutputs = 2)
        {
            create (numOutputs);
            set (P::dryWetIndex, 1.0f);
            setItem (P::filterModeIndex, 1);
            set (P::filterIndex, 0.0f);
        }

        // Turns tempo sync off, so that x sets a time instead of a note division: 0 is 5 ms and 1
        // is 10 s.
        void setFreeTime (float x)
        {
            set (P::tempoSyncIndex, 0.0f);
            set (P::delayTimeIndex, x);
        }

        // Processes the buffer in place, in blocks, moving the play head on.
        void render (juce::AudioBuffer<float>& buffer, int start = 0, int end = -1)
        {
            juce::MidiBuffer midi;
            // A negative end means the end of the buffer. Start and end let a test render in parts
            // and change something in between.
            end = end < 0 ? buffer.getNumSamples() : end;

            for (int position = start; position < end; position += blockSize)
            {
                // The last block may be shorter: 1000 samples are rendered as 512 and 488.
                const auto n = std::min (blockSize, end - position);
                // Refers to the caller's memory at this position, so the output replaces the input
                // without a copy.
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), position, n);
                processor->processBlock (block, midi);

                // A stopped transport keeps its position while audio goes on being processed.
                if (playHead.playing)
                    playHead.timeInSamples += n;
            }
        }

        // Puts the same single sample in each channel and leaves the rest silent. An amplitude of
        // 0 gives a silent buffer; the position must lie inside the length.
        juce::AudioBuffer<float> impulse (int length, int at, float amplitude, int numChannels = 2)
        {
            juce::AudioBuffer<float> buffer (numChannels, length);
            buffer.clear();

            for (int channel = 0; channel < numChannels; ++channel)
                buffer.setSample (channel, at, amplitude);

            return buffer;
        }

        // Every sample around the echo of an impulse of the given amplitude
        // matches the line's interpolated read, both clippers included.
        void expectEcho (const juce::AudioBuffer<float>& out, int channel, int n0, float amplitude, float seconds,
                         const std::string& row)
        {
            const auto delay = lineDelaySamples (seconds, rate());
            // Eight samples around the read point: a delay of 100.4 samples is checked from 96 to
            // 103 after the impulse. Callers leave 64 samples after the echo, so the window fits
            // in the buffer.
            const auto first = n0 + (int) std::floor (delay) - 4;

            for (int m = first; m < first + 8; ++m)
            {
                // The inner clip is the one before the line, the outer one acts on the
                // interpolated echo. The tolerance is one percent of the impulse, 0.0025 for an
                // amplitude of 0.25.
                const auto expected = softClip (softClip (amplitude) * echoWeight (m, n0, delay));
                ASSERT_NEAR (out.getSample (channel, m), expected, 0.01 * amplitude)
                    << row << ", channel " << channel << ", sample " << m - n0 << " after the impulse (delay " << delay
                    << " samples)";
            }
        }

        // Declared before the processor, which holds a pointer to it, so it is destroyed after the
        // processor.
        TestPlayHead playHead;
        std::unique_ptr<P> processor;
    };

    TEST_P (PendrelSound, ImpulseReappearsWhereTheLineReadsIt)
    {
        struct Row
        {
            const char* name;
            bool sync;
            // The normalised delay time: a note division when synced, a time otherwise.
            float value;
            double bpm;
            float seconds;
        };

        // Synced values select divisions in steps of 1/20, so 0.575 sits in the middle of a step.
        // The expected seconds come from tempo and length: a quarter triplet at 100 bpm is 0.6 x
        // 2/3 = 0.4 s.
        const Row rows[] = {
            { "eighth at 120 bpm", true, 0.5f, 120.0, syncedSeconds (120.0f, 0.5f) },
            { "quarter triplet at 100 bpm", true, 0.575f, 100.0, syncedSeconds (100.0f, 1.0f, 2.0f / 3.0f) },
            { "sixty-fourth triplet at 137 bpm", true, 0.0f, 137.0, syncedSeconds (137.0f, 0.0625f, 2.0f / 3.0f) },
            { "whole note at 93 bpm", true, 1.0f, 93.0, syncedSeconds (93.0f, 4.0f) },
            { "free 5 ms", false, 0.0f, 120.0, 0.005f },
            { "free 0.3", false, 0.3f, 120.0, freeSeconds (0.3f) },
            { "free 0.5", false, 0.5f, 120.0, freeSeconds (0.5f) },
            { "free 0.77", false, 0.77f, 120.0, freeSeconds (0.77f) },
            { "free 10 s", false, 1.0f, 120.0, 10.0f },
        };

        for (const auto& row : rows)
        {
            createWetOnly();
            set (P::tempoSyncIndex, row.sync ? 1.0f : 0.0f);
            set (P::delayTimeIndex, row.value);
            // Must follow createWetOnly, which puts the tempo back to 120.
            playHead.bpm = row.bpm;

            // The impulse waits 0.2 s so that settings gliding to their values have arrived.
            const auto n0 = samples (0.2);
            auto buffer = impulse (n0 + samples (row.seconds) + 64, n0, 0.25f);
            render (buffer);

            for (int channel = 0; channel < 2; ++channel)
                expectEcho (buffer, channel, n0, 0.25f, row.seconds, row.name);
        }
    }

    TEST_P (PendrelSound, DryWetLaw)
    {
        const auto n0 = samples (0.2);
        const auto echoAt = n0 + samples (0.25) - 1; // the eighth note at 120 bpm, an exact sample count
        // Filled by the row with mix 1, which must stay first because the other rows are measured
        // against it.
        float wetAlone = 0.0f;

        // mix, dry gain, wet gain.
        const float rows[][3] = { { 1.0f, 0.0f, 1.0f },
                                  { 0.0f, 1.0f, 0.0f },
                                  { 0.25f, 1.0f, 0.5f },
                                  { 0.5f, 1.0f, 1.0f },
                                  { 0.75f, 0.5f, 1.0f } };

        for (const auto& row : rows)
        {
            create();
            set (P::dryWetIndex, row[0]);
            setItem (P::filterModeIndex, 1);
            set (P::filterIndex, 0.0f);
            auto buffer = impulse (echoAt + 16, n0, 0.5f);
            render (buffer);

            if (row[0] == 1.0f)
                wetAlone = buffer.getSample (0, echoAt);

            for (int channel = 0; channel < 2; ++channel)
            {
                // (The mix glides to within rounding of its target, not onto it.)
                EXPECT_NEAR (buffer.getSample (channel, n0), 0.5f * row[1], 1.0e-9) << "dry at mix " << row[0];
                EXPECT_NEAR (buffer.getSample (channel, echoAt), wetAlone * row[2], 1.0e-6) << "wet at mix " << row[0];
            }
        }

        // Keeps the comparisons above from passing on silence. Soft clipping 0.5 twice gives about
        // 0.39, so 0.3 leaves room for the filter.
        EXPECT_GT (wetAlone, 0.3f);
    }

    TEST_P (PendrelSound, FeedbackEchoTrain)
    {
        createWetOnly();
        set (P::feedbackIndex, 0.5f);

        const auto n0 = samples (0.2);
        const auto delay = samples (0.25);
        // The soft clipper turns 0.02 into 0.0199, half a percent less, well within the 3 %
        // allowed below.
        const float amplitude = 0.02f;
        // Room for five echoes, the last one a whole delay before the end.
        auto buffer = impulse (n0 + 6 * delay, n0, amplitude);
        render (buffer);

        // Each pass goes round the loop once more: echo k at n0 + k delay - 1,
        // each half the one before (the clippers barely bend so small a signal).
        for (int k = 1; k <= 5; ++k)
        {
            const auto at = n0 + k * delay - 1;
            EXPECT_NEAR (buffer.getSample (0, at), amplitude * std::pow (0.5, k - 1),
                         0.03 * amplitude * std::pow (0.5, k - 1))
                << "echo " << k;
            // The sample before must be almost empty, so an echo that drifts early or smears on
            // its way round the loop fails.
            EXPECT_LT (std::abs (buffer.getSample (0, at - 1)), 0.01 * amplitude) << "before echo " << k;
        }
    }

    TEST_P (PendrelSound, SpreadModes)
    {
        struct Row
        {
            const char* name;
            // The spread item: 0 is linked, 1 offset and 2 independent.
            int outputs, spread;
            bool sync;
            // In offset mode the right value is centred on 0.5: 0.6 becomes 0.2, and 0.2 cubed x
            // 10 s is 0.08 s later than the left, while 0.4 is as much earlier. When synced, 0.75
            // becomes 0.5, an eighth note, so the right plays at 0.25 + 0.25 = 0.5 s.
            float delay, rightDelay;
            float leftSeconds, rightSeconds;
        };

        // clang-format off
        const Row rows[] = {
            { "linked", 2, 0, false, 0.3f, 0.9f, freeSeconds (0.3f), freeSeconds (0.3f) },
            { "offset, later", 2, 1, false, 0.3f, 0.6f, freeSeconds (0.3f), freeSeconds (0.3f) + 0.2f * 0.2f * 0.2f * 10.0f },
            { "offset, earlier", 2, 1, false, 0.3f, 0.4f, freeSeconds (0.3f), freeSeconds (0.3f) - 0.2f * 0.2f * 0.2f * 10.0f },
            { "offset, synced", 2, 1, true, 0.5f, 0.75f, 0.25f, 0.5f },
            { "independent", 2, 2, false, 0.3f, 0.4f, freeSeconds (0.3f), freeSeconds (0.4f) },
            { "independent, synced", 2, 2, true, 0.5f, 0.72f, 0.25f, syncedSeconds (120.0f, 2.0f, 2.0f / 3.0f) },
            { "one output runs linked", 1, 2, false, 0.3f, 0.4f, freeSeconds (0.3f), 0.0f },
        };
        // clang-format on

        for (const auto& row : rows)
        {
            createWetOnly (row.outputs);
            setItem (P::spreadModeIndex, row.spread);
            set (P::tempoSyncIndex, row.sync ? 1.0f : 0.0f);
            set (P::delayTimeIndex, row.delay);
            set (P::delayRightTimeIndex, row.rightDelay);

            // Left then right, each alone, so that each output shows its own channel.
            const auto n0 = samples (0.2), n1 = samples (1.0);
            // Long enough for the later impulse plus the longer of the two delays.
            auto buffer =
                impulse (n1 + samples (std::max (row.leftSeconds, row.rightSeconds)) + 64, n0, 0.25f, row.outputs);

            if (row.outputs == 2)
            {
                // The impulse was written to both channels at n0; the right one is moved to n1.
                buffer.setSample (1, n0, 0.0f);
                buffer.setSample (1, n1, 0.25f);
            }

            render (buffer);

            expectEcho (buffer, 0, n0, 0.25f, row.leftSeconds, row.name);
            // Starts just past the window checked above and runs to the end, so the right
            // channel's later impulse or its echo would show up here if it leaked across.
            EXPECT_LT (peak (buffer, 0, n0 + samples (row.leftSeconds) + 8, buffer.getNumSamples()), 0.01f)
                << row.name << ": nothing further on the left";

            if (row.outputs == 2)
            {
                expectEcho (buffer, 1, n1, 0.25f, row.rightSeconds, row.name);
                // Exactly zero, since nothing has entered the right channel before n1.
                EXPECT_EQ (peak (buffer, 1, 0, n1), 0.0f)
                    << row.name << ": the left impulse stays out of the right channel";
            }
            else
            {
                // The parameter itself must read linked here, although the row asked for
                // independent.
                EXPECT_EQ (processor->getParameterScaledValue (P::spreadModeIndex), 0.0f) << row.name;
            }
        }
    }

    TEST_P (PendrelSound, OneInputFeedsBothChannels)
    {
        create (2, false, 1);
        set (P::dryWetIndex, 1.0f);
        setItem (P::filterModeIndex, 1);
        set (P::filterIndex, 0.0f);
        setItem (P::spreadModeIndex, 2);
        setFreeTime (0.3f);
        set (P::delayRightTimeIndex, 0.4f);

        const auto n0 = samples (0.2);
        // The impulse is made in one channel, then the buffer is widened to the two channels the
        // output needs, keeping the first.
        auto buffer = impulse (n0 + samples (freeSeconds (0.4f)) + 64, n0, 0.25f, 1);
        buffer.setSize (2, buffer.getNumSamples(), true, true);
        // With the second channel silent, an echo on the right can come from the one input alone.
        buffer.clear (1, 0, buffer.getNumSamples());
        render (buffer);

        expectEcho (buffer, 0, n0, 0.25f, freeSeconds (0.3f), "left from the one input");
        // The two outputs repeat the same impulse at different times, so each channel has a delay
        // of its own.
        expectEcho (buffer, 1, n0, 0.25f, freeSeconds (0.4f), "right from the one input");
    }

    TEST_P (PendrelSound, FilterResponsePoints)
    {
        struct Row
        {
            int mode;
            float resonance;
            double hz;
        };

        const double cutoffHz = 1000.0;
        // Points two octaves below, at and two octaves above the cutoff for each mode, then one at
        // the cutoff with resonance.
        const Row rows[] = {
            { 0, 0.0f, 250.0 }, { 0, 0.0f, 1000.0 }, { 0, 0.0f, 4000.0 }, { 0, 1.0f, 1000.0 },
            { 1, 0.0f, 250.0 }, { 1, 0.0f, 1000.0 }, { 1, 0.0f, 4000.0 }, { 1, 0.5f, 1000.0 },
            { 2, 0.0f, 250.0 }, { 2, 0.0f, 1000.0 }, { 2, 0.0f, 4000.0 }, { 2, 1.0f, 1000.0 },
        };

        for (const auto& row : rows)
        {
            create();
            set (P::dryWetIndex, 1.0f);
            setItem (P::filterModeIndex, row.mode);
            // Inverts the parameter's curve of 20 + 20000 x cubed: for 1000 Hz, the cube root of
            // 0.049 is about 0.366.
            set (P::filterIndex, (float) std::cbrt ((cutoffHz - 20.0) / 20000.0));
            set (P::resonanceIndex, row.resonance);

            // At this level the soft clipper takes off at most a quarter of a percent, so the
            // response is that of the filters.
            const float amplitude = 0.01f;
            juce::AudioBuffer<float> buffer (2, samples (0.7));

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, amplitude * (float) std::sin (twoPi * row.hz * i / rate()));

            render (buffer);

            // Resonance 0, 0.5 and 1 give a Q of 1, 1.75 and 4.
            const auto q = (double) (row.resonance * row.resonance * 3.0f + 1.0f);
            // Read back from the processor, so the reference uses the cutoff in force, including
            // any rounding of the normalised value.
            const auto cutoff = (double) processor->getParameterScaledValue (P::filterIndex);
            // A sine's RMS level is its amplitude divided by the square root of 2; the two filter
            // responses scale it.
            const auto expected = amplitude / std::sqrt (2.0) * biquadMagnitude (row.mode, row.hz, cutoff, q, rate())
                                  * dcBlockerMagnitude (row.hz, rate());

            // The level is taken from 0.5 s to 0.7 s, after the delayed sine has arrived and the
            // filters have settled. At 250 Hz that is 50 whole periods.
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (buffer.getRMSLevel (channel, samples (0.5), samples (0.2)), expected,
                             0.02 * expected + 1.0e-6)
                    << "mode " << row.mode << ", resonance " << row.resonance << ", " << row.hz << " Hz, channel "
                    << channel;
        }
    }

    TEST_P (PendrelSound, JitterKeepsEchoesWithinItsBounds)
    {
        const auto seconds = freeSeconds (0.3f);
        const auto nominal = lineDelaySamples (seconds, rate());
        // The nominal delay is a little over 0.27 s and full jitter at most doubles it, so an echo
        // has passed before the next impulse.
        const auto spacing = samples (0.8);
        const float amplitude = 0.25f;

        for (const float jitter : { 0.0f, 0.5f, 1.0f })
        {
            createWetOnly();
            setFreeTime (0.3f);
            set (P::jitterIndex, jitter);

            const int numImpulses = 10;
            juce::AudioBuffer<float> buffer (2, samples (0.2) + numImpulses * spacing);
            buffer.clear();

            for (int k = 0; k < numImpulses; ++k)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, samples (0.2) + k * spacing, amplitude);

            render (buffer);

            // Every sample that carries an echo lies between the shortest and
            // the longest time the jitter allows (at least 5 ms).
            const auto earliest = std::max (lineDelaySamples (0.005f, rate()), nominal * (1.0 - jitter)) - 2.0;
            // With jitter 0.5 the echo may fall between half and one and a half times the nominal
            // delay. The extra samples at both ends allow for interpolation.
            const auto latest = nominal * (1.0 + jitter) + 1.0;
            int echoesOffTime = 0;

            for (int k = 0; k < numImpulses; ++k)
            {
                const auto n0 = samples (0.2) + k * spacing;
                const auto loudest = buffer.getMagnitude (0, n0 + 1, spacing - 1);

                for (int m = n0 + 1; m < n0 + spacing; ++m)
                {
                    // Anything under 2 % of the impulse is taken as filter residue, not as an
                    // echo.
                    if (std::abs (buffer.getSample (0, m)) > 0.02f * amplitude)
                    {
                        ASSERT_TRUE (m - n0 >= earliest && m - n0 <= latest)
                            << "jitter " << jitter << ", impulse " << k << ": echo " << m - n0 << " samples after it";
                    }
                }

                // An echo that did not move peaks one sample before the nominal delay. When that
                // sample is below 90 % of the loudest one, the echo counts as moved.
                if (jitter == 0.0f)
                    expectEcho (buffer, 0, n0, amplitude, seconds, "no jitter");
                else
                    echoesOffTime += std::abs (buffer.getSample (0, n0 + (int) nominal - 1)) < 0.9f * loudest ? 1 : 0;
            }

            if (jitter > 0.0f)
            {
                // One moved echo out of ten is enough; without this check, a jitter that did
                // nothing would pass the bounds.
                EXPECT_GT (echoesOffTime, 0) << "jitter " << jitter << " moved no echo";
            }
        }
    }

    TEST_P (PendrelSound, TempoChangeMovesTheDelayWithoutAStep)
    {
        createWetOnly();

        // A sine through the eighth-note delay while the tempo drops from 120
        // to 90 bpm, then silence and an impulse at the new tempo.
        const float amplitude = 0.02f;
        const double hz = 440.0;
        juce::AudioBuffer<float> buffer (2, samples (3.0));
        buffer.clear();

        // The sine ends a second before the impulse, far longer than the new delay of 1/3 s, so
        // the line is quiet when the impulse arrives.
        for (int i = 0; i < samples (1.5); ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, amplitude * (float) std::sin (twoPi * hz * i / rate()));

        const auto n0 = samples (2.5);
        buffer.setSample (0, n0, 0.25f);
        buffer.setSample (1, n0, 0.25f);

        // Rounded down to a whole number of blocks, so the tempo changes between two full blocks:
        // 35280 becomes 68 x 512 = 34816 at 44.1 kHz.
        const auto change = samples (0.8) / blockSize * blockSize;
        render (buffer, 0, change);
        playHead.bpm = 90.0;
        render (buffer, change);

        // A sine never moves by more than its amplitude x 2 pi f / rate per
        // sample; a switch between the two delayed copies would.
        const auto sineStep = amplitude * twoPi * hz / rate();
        float largestStep = 0.0f;

        // Starts after the delayed sine has set in at 0.25 s, so its onset is not measured.
        for (int i = samples (0.3); i < samples (1.5); ++i)
            largestStep = std::max (largestStep, std::abs (buffer.getSample (0, i) - buffer.getSample (0, i - 1)));

        EXPECT_LT (largestStep, 1.2 * sineStep);
        expectEcho (buffer, 0, n0, 0.25f, syncedSeconds (90.0f, 0.5f), "after the tempo change");
    }

    TEST_P (PendrelSound, LongFeedbackTailDecaysToExactSilence)
    {
        create();
        set (P::dryWetIndex, 1.0f);
        set (P::feedbackIndex, 0.8f);
        // A 5 ms loop goes round 960 times between 0.2 s and 5 s. At a gain of 0.8 that leaves
        // about 1e-93, far below the smallest float, so exact zero can be demanded.
        setFreeTime (0.0f);

        auto buffer = impulse (samples (6.0), samples (0.2), 0.9f);
        render (buffer);

        EXPECT_TRUE (CvSignalChecks::findBadSamples (buffer).isEmpty()) << CvSignalChecks::findBadSamples (buffer);
        // Shows that the tail did sound, so that the silence checked next means something.
        EXPECT_GT (peak (buffer, 0, samples (0.2), samples (0.3)), 0.1f);
        EXPECT_EQ (peak (buffer, 0, samples (5.0), samples (6.0)), 0.0f);
        EXPECT_EQ (peak (buffer, 1, samples (5.0), samples (6.0)), 0.0f);
    }

    TEST_P (PendrelSound, OfflinePreparationEmptiesTheLinesAtOnce)
    {
        for (const bool offline : { false, true })
        {
            create();
            set (P::dryWetIndex, 1.0f);
            set (P::feedbackIndex, 0.8f);
            setFreeTime (0.0f);

            // The buffer ends 0.3 s after the impulse, about 60 trips round the loop, when the
            // tail is small but not yet zero.
            auto ringing = impulse (samples (0.5), samples (0.2), 0.9f);
            render (ringing);

            // Must come before prepare, which is where the lines are emptied for an offline
            // render.
            processor->setNonRealtime (offline);
            prepare();

            // Silent input, so whatever comes out was still in the processor.
            auto after = impulse (blockSize, 0, 0.0f);
            render (after);

            if (offline)
                EXPECT_EQ (after.getMagnitude (0, blockSize), 0.0f)
                    << "the first offline block starts from empty lines";
            else
                EXPECT_GT (after.getMagnitude (0, samples (0.005)), 0.0f)
                    << "in real time the tail runs until the clear timer allows";
        }
    }

    TEST_P (PendrelSound, StoppedTransportSilencesTheTailOnlyUnderAudioUnit)
    {
        for (const bool audioUnit : { false, true })
        {
            // The Audio Unit flag is fixed at construction, so each case needs a new instance.
            create (2, audioUnit);
            ASSERT_EQ (processor->getIsAudioUnit(), audioUnit);
            set (P::dryWetIndex, 1.0f);
            set (P::feedbackIndex, 0.8f);
            setFreeTime (0.1f); // 15 ms

            auto buffer = impulse (samples (1.0), samples (0.2), 0.9f);
            // A block boundary, so the transport stops exactly where the second render begins.
            const auto stop = samples (0.5) / blockSize * blockSize;
            render (buffer, 0, stop);
            playHead.playing = false;
            render (buffer, stop);

            // A request finding the timer at rest is served 10 ms in.
            const auto served = stop + (int) (0.01 * rate()) + 2;
            EXPECT_GT (peak (buffer, 0, stop, served), 0.0f) << (audioUnit ? "Audio Unit" : "other clients");

            // The loop repeats every 15 ms, so the last 50 ms hold several passes of a tail that
            // has not been cleared. In an Audio Unit the output must be exactly zero once the
            // request is served.
            if (audioUnit)
                EXPECT_EQ (peak (buffer, 0, served, buffer.getNumSamples()), 0.0f) << "Audio Unit: silenced";
            else
                EXPECT_GT (peak (buffer, 0, buffer.getNumSamples() - samples (0.05), buffer.getNumSamples()), 0.0f)
                    << "other clients: the tail rings on";
        }
    }

    TEST_P (PendrelSound, ProcessingAllocatesNothing)
    {
#if ! CORVANE_ALLOCATION_HOOKS
        GTEST_SKIP() << "needs the allocation hooks, which a sanitizer build goes without";
#else
        // An Audio Unit instance, since stopping the transport asks for a clear there.
        create (2, true);
        set (P::feedbackIndex, 0.5f);
        set (P::jitterIndex, 0.7f);
        setItem (P::spreadModeIndex, 1);

        auto buffer = impulse (samples (0.5), samples (0.1), 0.5f);
        // The first block runs before the guard exists, so work done once at the start is not
        // counted.
        render (buffer, 0, blockSize);

        // Clear requests served on the audio thread, then new settings read
        // into the channels.
        playHead.playing = false;
        // Counts from here until stop, so nothing but the rendering may stand in between.
        CvAllocationGuard stopped;
        render (buffer, blockSize, samples (0.25));
        stopped.stop();

        playHead.bpm = 77.0;
        // The settings change before the second guard starts, leaving the setters' own allocations
        // out of the count.
        set (P::tempoSyncIndex, 0.0f);
        setItem (P::filterModeIndex, 2);
        CvAllocationGuard changed;
        render (buffer, samples (0.25));
        changed.stop();

        // Checked after both guards have stopped, because building the messages allocates.
        EXPECT_EQ (stopped.getNumAllocations(), 0u) << stopped.describeCallers().joinIntoString ("\n");
        EXPECT_EQ (changed.getNumAllocations(), 0u) << changed.describeCallers().joinIntoString ("\n");
#endif
    }

    TEST (PendrelTexts, DelayLabelsNameTheDivisionThatPlays)
    {
        // Values on and just below every division boundary, where a
        // single-precision index would name the next division.
        P processor;
        processor.prepareToPlay (48000.0, 16);
        processor.getCvParameter (P::tempoSyncIndex)->setValue (1.0f);
        processor.getCvParameter (P::spreadModeIndex)->setValue (0.5f); // offset

        // Gives the seconds that belong to each label; the processor has no play head that could
        // set another tempo.
        CvTempoSync divisions;
        juce::AudioBuffer<float> buffer (2, 16);
        juce::MidiBuffer midi;

        auto secondsOfLabel = [&divisions] (juce::String label)
        {
            for (int i = 0; i < CvTempoSync::numDivisions; ++i)
                if (divisions.getDelayDivisionText (i) == label)
                    return divisions.getDelaySecondsForDivision (i);

            // No delay is negative, so a label that matches no division fails the comparison.
            return -1.0f;
        };

        // Starts at 1, as there is no valid value just below the boundary at 0.
        for (int k = 1; k < CvTempoSync::numDivisions; ++k)
        {
            // Around k = 10, the value just under 0.5 still plays division 9, and 0.5 itself plays
            // division 10.
            for (const float x : { std::nextafter (k / 20.0f, 0.0f), k / 20.0f })
            {
                auto* delay = processor.getCvParameter (P::delayTimeIndex);
                delay->setValue (x);
                auto* right = processor.getCvParameter (P::delayRightTimeIndex);
                // Maps x to the upper half of the range, where the offset is positive: 0.5 becomes
                // 0.75.
                right->setValue (0.5f + x / 2.0f);

                buffer.clear();
                // The channels take the new values during a block, so one must run before their
                // delays are read.
                processor.processBlock (buffer, midi);

                const auto left = processor.getLeftChannel()->getDelaySeconds();
                EXPECT_EQ (secondsOfLabel (delay->getCurrentText (64)), left)
                    << "Delay Time " << x << " reads " << delay->getCurrentText (64);

                const auto text = right->getCurrentText (64);
                // The sign is cut off before the lookup below, so it has to be there.
                ASSERT_TRUE (text.startsWith ("+")) << text;
                // The right delay is the left one plus the labelled offset, held to the line's 10
                // s.
                EXPECT_EQ (std::min (10.0f, left + secondsOfLabel (text.substring (1))),
                           processor.getRightChannel()->getDelaySeconds())
                    << "Delay R Time " << 0.5f + x / 2.0f << " reads " << text;
            }
        }

        gam::Domain::setSampleRate (44100.0);
    }

    // The rate is cast to int because test names allow letters, digits and underscores, and a
    // printed double would hold a point. The names end in 44100Hz, 48000Hz and 96000Hz.
    INSTANTIATE_TEST_SUITE_P (Rates, PendrelSound, ::testing::Values (44100.0, 48000.0, 96000.0),
                              [] (const auto& paramInfo) { return std::to_string ((int) paramInfo.param) + "Hz"; });
}
