// Pendrel's delay as a host hears it through the built VST3 bundle, at the
// rates hosts run: the dry/wet law, the feedback echo train, the spread
// modes, the loop filter's response, jitter bounds, tempo changes, and the
// texts a host shows for the delay times. Every expected value comes from
// the formulas in tests/support/PendrelReference.h, never from our own code.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/PendrelReference.h"

#include <cmath>
#include <string>

namespace
{
    using namespace PendrelReference;

    constexpr int blockSize = 512;

    // Items of the three-item combo boxes sit at 0, 0.5 and 1.
    constexpr int linked = 0, offset = 1, independent = 2;
    constexpr int lowPass = 0, highPass = 1, bandPass = 2;

    // At 300 bpm the eighth note, the default synced division, is 0.1 s:
    // short echoes, and a whole number of samples at every rate.
    constexpr double fastBpm = 300.0;

    // Enough silence before anything is heard for the start-up clear of the
    // lines, the mix glide and the cut-off glide (1 % in 0.05 s) to be over.
    constexpr double prerollSeconds = 0.15;

    // The right channel's time in Offset mode, free: the signed offset
    // 2 x - 1 (double, kept as float) adds its cube times 10 s.
    float offsetFreeSeconds (float mainX, float rightX)
    {
        const auto v = (float) (2.0 * rightX - 1.0);
        return freeSeconds (mainX) + v * v * v * 10.0f;
    }

    class PendrelHostBehaviour : public testing::TestWithParam<double>
    {
    protected:
        double rate() const { return GetParam(); }
        int samples (double seconds) const { return (int) std::lround (seconds * rate()); }

        // Loading the bundle costs far more than a row's audio, so the rows of
        // a test share one instance.
        void SetUp() override { plugin = loadHostTestProduct (getHostTestProducts()[1], rate(), blockSize); }

        // Prepares the instance afresh for the next row, playing at the given
        // tempo with the given layout. Preparing asks the delay lines to empty
        // (10 ms in), and the preroll lets what the row before set glide home.
        void start (double bpm, int numInputs = 2, int numOutputs = 2)
        {
            ASSERT_NE (plugin, nullptr);

            CvHostedPlugin::ProcessSetup setup;
            setup.sampleRate = rate();
            setup.blockSize = blockSize;
            setup.tempoBpm = bpm;
            setup.playing = true;

            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses = { juce::AudioChannelSet::canonicalChannelSet (numInputs) };
            layout.outputBuses = { juce::AudioChannelSet::canonicalChannelSet (numOutputs) };
            setup.layout = layout;

            ASSERT_TRUE (plugin->prepare (setup)) << numInputs << " in, " << numOutputs << " out refused";
            ASSERT_EQ (plugin->getNumMainOutputChannels(), numOutputs);
        }

        void set (const char* name, float normalised)
        {
            const auto index = plugin->findParameter (name);

            if (index < 0)
                ADD_FAILURE() << "no host parameter \"" << name << "\"";
            else
                plugin->setParameter (index, normalised);
        }

        void setItem (const char* name, int item) { set (name, (float) item / 2.0f); }

        // Wet only, through a 20 Hz high-pass: the loop filter as close to a
        // bare wire as it gets.
        void setWetOnly()
        {
            set ("Dry/Wet", 1.0f);
            setItem ("Filter Mode", highPass);
            set ("Filter", 0.0f);
        }

        juce::AudioBuffer<float> silence (int numChannels, int numSamples) const
        {
            juce::AudioBuffer<float> buffer (numChannels, numSamples);
            buffer.clear();
            return buffer;
        }

        void addSine (juce::AudioBuffer<float>& buffer, float amplitude, double hz, int numSamples) const
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (channel, i, amplitude * (float) std::sin (twoPi * hz * i / rate()));
        }

        // From sample `from` on, the channel holds nothing but the echo of
        // one impulse written at n0: both soft clippers around the line's
        // interpolated read. The 20 Hz high-pass and the DC blocker leave an
        // undershoot of about half a percent behind it.
        void expectOnlyTheEcho (const juce::AudioBuffer<float>& output, int channel, int n0, float amplitude,
                                float seconds, int from, const std::string& row) const
        {
            const auto delay = lineDelaySamples (seconds, rate());

            for (int m = from; m < output.getNumSamples(); ++m)
            {
                const auto expected = softClip (softClip (amplitude) * echoWeight (m, n0, delay));
                ASSERT_NEAR (output.getSample (channel, m), expected, 0.01 * amplitude)
                    << row << ", channel " << channel << ": sample " << m - n0 << " after the impulse (echo expected "
                    << delay - 1.0 << " after it)";
            }
        }

        std::unique_ptr<CvHostedPlugin> plugin;
    };

    TEST_P (PendrelHostBehaviour, DryWetLawKeepsDryFullToTheMiddleAndWetFullFromIt)
    {
        struct Row
        {
            float mix, dryGain, wetGain;
        };

        // dry x clamp (2 - 2 m, 0, 1) + wet x clamp (2 m, 0, 1)
        const Row rows[] = { { 0.0f, 1.0f, 0.0f },
                             { 0.25f, 1.0f, 0.5f },
                             { 0.5f, 1.0f, 1.0f },
                             { 0.75f, 0.5f, 1.0f },
                             { 1.0f, 0.0f, 1.0f } };

        const float amplitude = 0.5f;
        const auto n0 = samples (prerollSeconds);
        const auto delay = lineDelaySamples (0.1f, rate());

        for (const auto& row : rows)
        {
            const auto name = "mix " + juce::String (row.mix).toStdString();
            ASSERT_NO_FATAL_FAILURE (start (fastBpm));
            set ("Dry/Wet", row.mix);
            setItem ("Filter Mode", highPass);
            set ("Filter", 0.0f);

            auto input = silence (2, n0 + samples (0.15));
            input.setSample (0, n0, amplitude);
            input.setSample (1, n0, amplitude);
            const auto output = plugin->render (input);

            for (int channel = 0; channel < 2; ++channel)
            {
                // (The mix glides to within rounding of its target, not onto it.)
                EXPECT_NEAR (output.getSample (channel, n0), amplitude * row.dryGain, 1.0e-6)
                    << name << ", channel " << channel << ": dry";

                for (int m = n0 + 1; m < output.getNumSamples(); ++m)
                {
                    const auto wet = softClip (softClip (amplitude) * echoWeight (m, n0, delay));
                    ASSERT_NEAR (output.getSample (channel, m), row.wetGain * wet, 0.01 * amplitude)
                        << name << ", channel " << channel << ": wet, sample " << m - n0 << " after the impulse";
                }
            }
        }
    }

    TEST_P (PendrelHostBehaviour, FeedbackEchoTrainPassesTheShaperOnEveryRound)
    {
        struct Row
        {
            const char* name;
            float feedback, amplitude;
        };

        // From small, where the clippers barely bend, to loud, where the soft
        // clipper in the loop shapes every round; at feedback 1 it alone
        // makes the train decay.
        const Row rows[] = { { "half, quiet", 0.5f, 0.02f },
                             { "0.8, loud", 0.8f, 0.9f },
                             { "full, medium", 1.0f, 0.5f } };
        const int numEchoes = 4;
        const auto n0 = samples (prerollSeconds);
        const auto delay = lineDelaySamples (0.1f, rate());

        for (const auto& row : rows)
        {
            ASSERT_NO_FATAL_FAILURE (start (fastBpm));
            setWetOnly();
            set ("Feedback", row.feedback);

            auto input = silence (2, n0 + samples (0.1 * numEchoes + 0.05));
            input.setSample (0, n0, row.amplitude);
            input.setSample (1, n0, row.amplitude);
            const auto output = plugin->render (input);

            // The loop holds y1 = clip (a), then y(k+1) = clip (feedback x yk);
            // echo k is heard as clip (yk), k delays after the impulse. Each
            // round also sends the loop filter's small undershoot round again,
            // so the silence between echoes is allowed 2 % of the impulse.
            double loop[numEchoes + 1] {};
            loop[1] = softClip (row.amplitude);

            for (int k = 2; k <= numEchoes; ++k)
                loop[k] = softClip (row.feedback * loop[k - 1]);

            for (int channel = 0; channel < 2; ++channel)
            {
                for (int m = n0 + 1; m < output.getNumSamples(); ++m)
                {
                    double expected = 0.0;

                    for (int k = 1; k <= numEchoes; ++k)
                        expected += softClip (loop[k] * echoWeight (m, n0, k * delay));

                    ASSERT_NEAR (output.getSample (channel, m), expected,
                                 0.02 * row.amplitude + 0.02 * std::abs (expected))
                        << row.name << ", channel " << channel << ": sample " << m - n0 << " after the impulse";
                }
            }
        }
    }

    TEST_P (PendrelHostBehaviour, SpreadModesSetEachSidesTime)
    {
        struct Row
        {
            const char* name;
            int numInputs, numOutputs, spread;
            bool sync;
            float delayX, rightX;
            float leftSeconds, rightSeconds;
        };

        // clang-format off
        const Row rows[] = {
            { "linked", 2, 2, linked, false, 0.2f, 0.9f, freeSeconds (0.2f), freeSeconds (0.2f) },
            { "offset, later", 2, 2, offset, false, 0.2f, 0.6f, freeSeconds (0.2f), offsetFreeSeconds (0.2f, 0.6f) },
            { "offset, earlier", 2, 2, offset, false, 0.2f, 0.45f, freeSeconds (0.2f), offsetFreeSeconds (0.2f, 0.45f) },
            // +0.5 is division 10, the eighth: 0.1 s on top of the eighth.
            { "offset, synced", 2, 2, offset, true, 0.5f, 0.75f, syncedSeconds (300.0f, 0.5f),
              syncedSeconds (300.0f, 0.5f) + syncedSeconds (300.0f, 0.5f) },
            { "independent", 2, 2, independent, false, 0.2f, 0.25f, freeSeconds (0.2f), freeSeconds (0.25f) },
            // 0.66 is division 13, the quarter.
            { "independent, synced", 2, 2, independent, true, 0.5f, 0.66f, syncedSeconds (300.0f, 0.5f),
              syncedSeconds (300.0f, 1.0f) },
            { "one input feeds both sides", 1, 2, independent, false, 0.2f, 0.25f, freeSeconds (0.2f), freeSeconds (0.25f) },
            // Last: with one output the plug-in moves Spread Mode and Delay R
            // Time back on its own, behind the host's back.
            { "one output runs the left time", 1, 1, independent, false, 0.2f, 0.25f, freeSeconds (0.2f), 0.0f },
        };
        // clang-format on

        const float amplitude = 0.25f;

        for (const auto& row : rows)
        {
            ASSERT_NO_FATAL_FAILURE (start (fastBpm, row.numInputs, row.numOutputs));
            setWetOnly();
            setItem ("Spread Mode", row.spread);
            set ("Tempo Sync", row.sync ? 1.0f : 0.0f);
            set ("Delay Time", row.delayX);
            set ("Delay R Time", row.rightX);

            // A second input gets its impulse a little later, so that an echo
            // crossing over to the other side would stand out.
            const auto n0 = samples (prerollSeconds);
            const auto n1 = row.numInputs == 2 ? n0 + samples (0.02) : n0;
            auto input = silence (row.numInputs, n1 + samples (std::max (row.leftSeconds, row.rightSeconds) + 0.05));
            input.setSample (0, n0, amplitude);

            if (row.numInputs == 2)
                input.setSample (1, n1, amplitude);

            const auto output = plugin->render (input);
            ASSERT_EQ (output.getNumChannels(), row.numOutputs) << row.name;

            // From once the lines have been emptied of the row before.
            const auto from = samples (0.05);
            expectOnlyTheEcho (output, 0, n0, amplitude, row.leftSeconds, from, row.name);

            if (row.numOutputs == 2)
                expectOnlyTheEcho (output, 1, n1, amplitude, row.rightSeconds, from, row.name);
        }
    }

    TEST_P (PendrelHostBehaviour, LoopFilterFollowsTheCookbookResponse)
    {
        struct Row
        {
            int mode;
            float resonance;
            double hz;
        };

        const Row rows[] = {
            { lowPass, 0.0f, 250.0 },   { lowPass, 0.0f, 1000.0 },  { lowPass, 0.0f, 4000.0 },
            { lowPass, 1.0f, 1000.0 },  { highPass, 0.0f, 250.0 },  { highPass, 0.0f, 1000.0 },
            { highPass, 0.0f, 4000.0 }, { highPass, 0.5f, 1000.0 }, { bandPass, 0.0f, 250.0 },
            { bandPass, 0.0f, 1000.0 }, { bandPass, 0.0f, 4000.0 }, { bandPass, 1.0f, 1000.0 },
        };

        // Cut-off 20000 x^3 + 20 Hz, set near 1 kHz.
        const auto cutoffX = (float) std::cbrt ((1000.0 - 20.0) / 20000.0);
        const auto cutoffHz = 20000.0 * (double) cutoffX * cutoffX * cutoffX + 20.0;

        // Quiet enough for both soft clippers to stay straight, even at the
        // resonant peak (Q 4).
        const float amplitude = 0.005f;

        for (const auto& row : rows)
        {
            ASSERT_NO_FATAL_FAILURE (start (fastBpm));
            set ("Dry/Wet", 1.0f);
            setItem ("Filter Mode", row.mode);
            set ("Filter", cutoffX);
            set ("Resonance", row.resonance);

            auto input = silence (2, samples (0.24));
            addSine (input, amplitude, row.hz, input.getNumSamples());
            const auto output = plugin->render (input);

            // Q = 3 r^2 + 1; the DC blocker behind the taps is heard too.
            const auto q = 3.0 * row.resonance * row.resonance + 1.0;
            const auto expected = amplitude / std::sqrt (2.0) * biquadMagnitude (row.mode, row.hz, cutoffHz, q, rate())
                                  * dcBlockerMagnitude (row.hz, rate());

            // A whole number of cycles (ten at 250 Hz), long after the delayed
            // sine set in.
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (output.getRMSLevel (channel, samples (0.2), samples (0.04)), expected, 0.02 * expected)
                    << "mode " << row.mode << ", resonance " << row.resonance << ", " << row.hz << " Hz, channel "
                    << channel;
        }
    }

    TEST_P (PendrelHostBehaviour, JitterKeepsEchoesWithinItsBoundsAndZeroIsExact)
    {
        // 38.75 ms: even stretched to twice that, each echo comes before the
        // next impulse.
        const auto seconds = freeSeconds (0.15f);
        const auto nominal = lineDelaySamples (seconds, rate());
        const auto spacing = samples (0.1);
        const int numImpulses = 8;
        const float amplitude = 0.25f;

        for (const float jitter : { 0.0f, 0.5f, 1.0f })
        {
            const auto name = "jitter " + juce::String (jitter).toStdString();
            ASSERT_NO_FATAL_FAILURE (start (fastBpm));
            setWetOnly();
            set ("Tempo Sync", 0.0f);
            set ("Delay Time", 0.15f);
            set ("Jitter", jitter);

            const auto first = samples (prerollSeconds);
            auto input = silence (2, first + numImpulses * spacing);

            for (int k = 0; k < numImpulses; ++k)
                for (int channel = 0; channel < 2; ++channel)
                    input.setSample (channel, first + k * spacing, amplitude);

            auto output = plugin->render (input);

            // Jitter moves the time by up to plus or minus jitter x t, never
            // below 5 ms; an echo read between two samples may show on either.
            const auto earliest = std::max (lineDelaySamples (0.005f, rate()), nominal * (1.0 - jitter)) - 2.0;
            const auto latest = nominal * (1.0 + jitter) + 1.0;
            int echoesOffTime = 0;

            for (int k = 0; k < numImpulses; ++k)
            {
                const auto n0 = first + k * spacing;

                if (jitter == 0.0f)
                {
                    juce::AudioBuffer<float> window (output.getArrayOfWritePointers(), 2, n0 + spacing);
                    expectOnlyTheEcho (window, 0, n0, amplitude, seconds, n0 + 1, name);
                    continue;
                }

                for (int m = n0 + 1; m < n0 + spacing; ++m)
                {
                    if (std::abs (output.getSample (0, m)) > 0.02f * amplitude)
                    {
                        ASSERT_TRUE (m - n0 >= earliest && m - n0 <= latest)
                            << name << ", impulse " << k << ": echo " << m - n0 << " samples after it, bounds "
                            << earliest << " to " << latest;
                    }
                }

                const auto loudest = output.getMagnitude (0, n0 + 1, spacing - 1);
                echoesOffTime += std::abs (output.getSample (0, n0 + (int) nominal - 1)) < 0.9f * loudest ? 1 : 0;
            }

            if (jitter > 0.0f)
            {
                EXPECT_GT (echoesOffTime, 0) << name << " moved no echo";
            }
        }
    }

    TEST_P (PendrelHostBehaviour, TempoChangeMovesTheSyncedDelayWithoutAStep)
    {
        struct Row
        {
            double fromBpm, toBpm;
        };

        // The eighth note: 0.1 s at 300 bpm, 0.15 s at 200.
        const Row rows[] = { { 300.0, 200.0 }, { 200.0, 300.0 } };

        // The two times lie 21.5 cycles apart: a hard switch from one to the
        // other would turn the sine upside down at once.
        const float amplitude = 0.02f;
        const double hz = 430.0;
        const auto sineEnd = samples (0.4);                         // a whole number of cycles: it ends at rest
        const auto change = samples (0.25) / blockSize * blockSize; // the host changes tempo between blocks
        const auto n0 = samples (0.65);                             // after the last of the sine has left the line

        for (const auto& row : rows)
        {
            const auto name = std::to_string ((int) row.fromBpm) + " to " + std::to_string ((int) row.toBpm) + " bpm";
            ASSERT_NO_FATAL_FAILURE (start (row.fromBpm));
            setWetOnly();

            const auto newSeconds = syncedSeconds ((float) row.toBpm, 0.5f);
            auto input = silence (2, n0 + samples (newSeconds + 0.05));
            addSine (input, amplitude, hz, sineEnd);
            input.setSample (0, n0, 0.25f);
            input.setSample (1, n0, 0.25f);

            juce::AudioBuffer<float> before (input.getArrayOfWritePointers(), 2, change);
            juce::AudioBuffer<float> after (input.getArrayOfWritePointers(), 2, change, input.getNumSamples() - change);
            auto output = plugin->render (before);
            plugin->getPlayHead().setTempo (row.toBpm);
            const auto rest = plugin->render (after);
            output.setSize (2, input.getNumSamples(), true);

            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, change, rest, channel, 0, rest.getNumSamples());

            // A sine never moves by more than its amplitude x 2 pi f / rate
            // per sample; a switch between the two delayed copies would.
            const auto sineStep = amplitude * twoPi * hz / rate();
            const auto from = samples (syncedSeconds ((float) row.fromBpm, 0.5f) + 0.05);
            float largestStep = 0.0f;

            for (int i = from; i < sineEnd; ++i)
                largestStep = std::max (largestStep, std::abs (output.getSample (0, i) - output.getSample (0, i - 1)));

            EXPECT_LT (largestStep, 1.2 * sineStep) << name;
            expectOnlyTheEcho (output, 0, n0, 0.25f, newSeconds, n0, name + ", the echo after the change");
        }
    }

    INSTANTIATE_TEST_SUITE_P (Rates, PendrelHostBehaviour, testing::Values (44100.0, 48000.0, 96000.0),
                              [] (const auto& paramInfo) { return std::to_string ((int) paramInfo.param) + "Hz"; });

    TEST (PendrelHostTexts, DelayTimesReadAsHostsShowThem)
    {
        struct Row
        {
            const char* parameter;
            bool sync;
            int spread;
            float x;
            const char* text;
        };

        // Free: t = x^3 x 10 + 0.005 s (limited to 10 s), every time from 1 s
        // on with three decimals. Synced: the label of division int (20 x),
        // with values kept clear of the division boundaries. Delay R Time in
        // Offset mode reads the signed offset 2 x - 1: its cube times 10 s,
        // with no 5 ms floor, or the label of its magnitude.
        const Row rows[] = {
            { "Delay Time", false, linked, 0.0f, "5.00 ms" },
            { "Delay Time", false, linked, 0.1f, "15.0 ms" },
            { "Delay Time", false, linked, 0.25f, "161 ms" },
            { "Delay Time", false, linked, 0.5f, "1.255 s" },
            { "Delay Time", false, linked, 1.0f, "10.000 s" },
            { "Delay Time", true, linked, 0.0f, "1/64th T" },
            { "Delay Time", true, linked, 0.5f, "1/8th" },
            { "Delay Time", true, linked, 0.66f, "1/4th" },
            { "Delay Time", true, linked, 0.87f, "1T" },
            { "Delay Time", true, linked, 0.92f, "1/2D" },
            { "Delay Time", true, linked, 0.999f, "1" },
            { "Delay Time", true, linked, 1.0f, "1" },
            { "Delay R Time", false, offset, 0.5f, "NONE" },
            { "Delay R Time", false, offset, 0.75f, "+1.250 s" },
            { "Delay R Time", false, offset, 0.25f, "-1.250 s" },
            { "Delay R Time", false, offset, 0.52f, "+0.64 ms" },
            { "Delay R Time", false, offset, 1.0f, "+10.000 s" },
            { "Delay R Time", true, offset, 0.5f, "NONE" },
            { "Delay R Time", true, offset, 0.75f, "+1/8th" },
            { "Delay R Time", true, offset, 0.25f, "-1/8th" },
            { "Delay R Time", true, offset, 0.08f, "-1/2" },
            { "Delay R Time", false, independent, 0.0f, "5.00 ms" },
            { "Delay R Time", false, independent, 0.25f, "161 ms" },
            { "Delay R Time", false, linked, 0.5f, "1.255 s" },
            { "Delay R Time", true, independent, 0.66f, "1/4th" },
        };

        auto plugin = loadPreparedHostTestProduct (getHostTestProducts()[1], 48000.0, blockSize);
        ASSERT_NE (plugin, nullptr);
        juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), blockSize);

        for (const auto& row : rows)
        {
            const auto index = plugin->findParameter (row.parameter);
            ASSERT_GE (index, 0) << row.parameter;

            plugin->setParameter (plugin->findParameter ("Tempo Sync"), row.sync ? 1.0f : 0.0f);
            plugin->setParameter (plugin->findParameter ("Spread Mode"), (float) row.spread / 2.0f);
            plugin->setParameter (index, row.x);

            // While the transport plays, the plug-in takes the host's values
            // with the next block.
            block.clear();
            plugin->processBlock (block);

            EXPECT_EQ (plugin->getParameter (index)->getCurrentValueAsText(), juce::String (row.text))
                << row.parameter << " at " << row.x << (row.sync ? ", synced" : ", free") << ", spread item "
                << row.spread;
        }
    }
}
