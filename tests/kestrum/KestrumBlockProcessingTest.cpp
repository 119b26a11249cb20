/*
 * Runs a whole VantorAudioProcessor block by block and compares its output with values worked out
 * from known input signals. A Rig owns one processor: its constructor sets the bus layout, then a
 * test sets parameters, calls prepare and then processBlock, which fills the main and sidechain
 * channels from two functions of a running sample index. Since start holds the index of the block
 * just processed, a test can recompute the expected sample at start + i. The checks cover the
 * detector source, cross-fades, mono feeding stereo, bypass and latency, limiting, meters and the
 * handling of silent channels.
 */
#include "KestrumRateFixture.h"

#include "framework/dsp/CvDecibels.h"
#include "framework/processor/CvParameter.h"
#include "kestrum/KestrumOptions.h"
#include "kestrum/VantorAudioProcessor.h"
#include "kestrum/VantorDSP.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
    using Set = juce::AudioChannelSet;
    using KestrumBlockProcessingTest = KestrumRateFixture;
    constexpr int blockSize = 512;

    // Main input channels carry slow sines, sidechain channels faster ones,
    // every channel its own, so a mix-up shows.
    float mainSignal (int channel, int n)
    {
        // n + 1 keeps sample 0 away from zero, so the very first sample already tells one channel
        // from another. Channel 0 repeats after about 628 samples and channel 1 after about 314.
        return 0.5f * (float) std::sin (0.01 * (n + 1) * (channel + 1));
    }
    float sidechainSignal (int channel, int n)
    {
        // channel + 2 gives steps of 0.26 and 0.39 radians per sample, against 0.01 and 0.02 for
        // the main pair, so no two channels share a frequency.
        return 0.3f * (float) std::sin (0.13 * (n + 1) * (channel + 2));
    }

    // Parameters meant to hold from the first block are set before prepare; a value changed
    // between two processBlock calls is what starts the cross-fades under test.
    struct Rig
    {
        Rig (Set main, Set output, Set sidechain)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses = { main, sidechain };
            layout.outputBuses = { output };
            // A fatal gtest assertion cannot be used in a constructor, so the answer is kept for
            // the test to assert on.
            layoutAccepted = p.setBusesLayout (layout);
            p.setRateAndBufferSizeDetails (48000.0, blockSize);
        }

        void set (int index, float normalised) { p.getCvParameter (index)->setValueFromUI (normalised); }

        void prepare() { p.prepareToPlay (48000.0, blockSize); }

        // Fills a block from the signals at the running position, keeps a copy
        // of the inputs and processes it.
        void processBlock (bool hostBypass = false)
        {
            const auto mainChannels = p.getChannelCountOfBus (true, 0);
            const auto sidechainChannels = p.getChannelCountOfBus (true, 1);
            // Inputs and outputs share the buffer, so it needs the larger count: mono main, stereo
            // sidechain and stereo output take 3 channels. The clear leaves zeros in an output
            // channel that has no input, as with mono in, stereo out and no sidechain.
            buffer.setSize (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), blockSize);
            buffer.clear();

            for (int i = 0; i < blockSize; ++i)
            {
                for (int ch = 0; ch < mainChannels; ++ch)
                    buffer.setSample (ch, i, mainSignal (ch, position + i));
                // The buses lie one after the other in the buffer, so sidechain channel 0 sits at
                // index mainChannels: 2 with a stereo main bus, 1 with mono and 0 when the main
                // bus is disabled.
                for (int ch = 0; ch < sidechainChannels; ++ch)
                    buffer.setSample (mainChannels + ch, i, sidechainSignal (ch, position + i));
            }

            if (hostBypass)
                p.processBlockBypassed (buffer, midi);
            else
                p.processBlock (buffer, midi);

            // start must be taken before position moves on: after the third block start is 1024
            // and position 1536, and the expected samples are indexed from start.
            start = position;
            position += blockSize;
        }

        float outputSample (int channel, int i) const { return buffer.getSample (channel, i); }

        VantorAudioProcessor p;
        bool layoutAccepted = false;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        int position = 0, start = 0;
    };

    // The detector pair the tables of the block processing give, for a block
    // in which the choice did not change.
    struct Expectation
    {
        const char* name;
        Set main, output, sidechain;
        bool sidechainChoice;
        // Takes the running sample index, not the index within the block, and returns the left and
        // right detector values. With a mono output only the first is compared.
        std::function<std::pair<float, float> (int n)> detector;
        bool averageStereo = true;
    };

    std::pair<float, float> mainPair (int n)
    {
        return { mainSignal (0, n), mainSignal (1, n) };
    }
    std::pair<float, float> monoMainPair (int n)
    {
        return { mainSignal (0, n), mainSignal (0, n) };
    }
    std::pair<float, float> sidechainPair (int n)
    {
        return { sidechainSignal (0, n), sidechainSignal (1, n) };
    }
    std::pair<float, float> monoSidechainPair (int n)
    {
        return { sidechainSignal (0, n), sidechainSignal (0, n) };
    }
    std::pair<float, float> silentPair (int)
    {
        return { 0.0f, 0.0f };
    }
} // namespace

TEST_F (KestrumBlockProcessingTest, DetectorListensWhereTheSidechainChoiceSays)
{
    // With Audition on the output is the detector signal itself.
    const Expectation cases[] = {
        { "stereo input", Set::stereo(), Set::stereo(), Set::stereo(), false, mainPair },
        { "stereo sidechain", Set::stereo(), Set::stereo(), Set::stereo(), true, sidechainPair },
        { "mono sidechain", Set::stereo(), Set::stereo(), Set::mono(), true, monoSidechainPair },
        { "sidechain bus without channels", Set::stereo(), Set::stereo(), Set::disabled(), true, silentPair },
        { "mono input to stereo out", Set::mono(), Set::stereo(), Set::stereo(), false, monoMainPair },
        // One main channel is processed once for both outputs: a stereo
        // sidechain is heard as the stereo combine reduces it.
        { "mono input, stereo sidechain", Set::mono(), Set::stereo(), Set::stereo(), true,
          [] (int n)
          {
              const auto d = (sidechainSignal (0, n) + sidechainSignal (1, n)) / 2.0f;
              return std::pair { d, d };
          } },
        { "mono input, stereo sidechain, louder channel", Set::mono(), Set::stereo(), Set::stereo(), true,
          [] (int n)
          {
              // combineLouder is the engine's own function, so this row checks which combine was
              // chosen; its arithmetic is checked with fixed numbers in the limiter test.
              const auto d = (float) VantorDSP::combineLouder (sidechainSignal (0, n), sidechainSignal (1, n));
              return std::pair { d, d };
          },
          false },
        { "mono path, stereo sidechain", Set::mono(), Set::mono(), Set::stereo(), true,
          [] (int n)
          {
              const auto d = (sidechainSignal (0, n) + sidechainSignal (1, n)) / 2.0f;
              return std::pair { d, d };
          } },
        { "mono path, input", Set::mono(), Set::mono(), Set::stereo(), false, monoMainPair },
        { "no main input, sidechain", Set::disabled(), Set::stereo(), Set::stereo(), true, sidechainPair },
        { "no main input, input", Set::disabled(), Set::stereo(), Set::stereo(), false, silentPair },
    };

    for (const auto& c : cases)
    {
        Rig rig (c.main, c.output, c.sidechain);
        ASSERT_TRUE (rig.layoutAccepted) << c.name;
        rig.set (VantorAudioProcessor::auditionIndex, 1.0f);
        rig.set (VantorAudioProcessor::sidechainIndex, c.sidechainChoice ? 1.0f : 0.0f);
        rig.p.getAverageStereoOption()->value = c.averageStereo ? 1.0f : 0.0f;
        rig.prepare();

        // Only the third block is compared. The 1024 samples before it give the start-up ramps
        // time to end, so the detector pair can be matched sample by sample.
        for (int block = 0; block < 3; ++block)
            rig.processBlock();

        const auto outputs = rig.p.getTotalNumOutputChannels();

        for (int i = 0; i < blockSize; ++i)
        {
            const auto [dL, dR] = c.detector (rig.start + i);
            ASSERT_NEAR (rig.outputSample (0, i), dL, 1e-6) << c.name << ", left, sample " << i;
            if (outputs > 1)
            {
                ASSERT_NEAR (rig.outputSample (1, i), dR, 1e-6) << c.name << ", right, sample " << i;
            }
        }
    }
}

TEST_F (KestrumBlockProcessingTest, ChangingTheChoiceCrossFadesOverOneBlock)
{
    struct Case
    {
        const char* name;
        Set main, output, sidechain;
    };

    const Case cases[] = {
        { "stereo", Set::stereo(), Set::stereo(), Set::stereo() },
        { "mono path", Set::mono(), Set::mono(), Set::mono() },
        { "no sidechain channels", Set::stereo(), Set::stereo(), Set::disabled() },
        { "one main channel, two outputs", Set::mono(), Set::stereo(), Set::stereo() },
    };

    for (const auto& c : cases)
    {
        Rig rig (c.main, c.output, c.sidechain);
        ASSERT_TRUE (rig.layoutAccepted) << c.name;
        // The sidechain choice and the stereo combine stay at their defaults here: the first fade
        // is expected to leave the main input, and a reduced stereo sidechain to be the mean.
        rig.set (VantorAudioProcessor::auditionIndex, 1.0f);
        rig.prepare();

        const auto mainChannels = rig.p.getChannelCountOfBus (true, 0);
        const auto sidechainChannels = rig.p.getChannelCountOfBus (true, 1);
        const auto outputs = rig.p.getTotalNumOutputChannels();

        auto mainAt = [&] (int ch, int n) { return mainSignal (std::min (ch, mainChannels - 1), n); };
        auto sidechainAt = [&] (int ch, int n)
        {
            // This has to come before the clamp further down, which would turn 0 channels into
            // index -1 and so into a tone instead of silence.
            if (sidechainChannels == 0)
                return 0.0f;
            // With one path through the engine a stereo sidechain is reduced to its mean, even
            // when there are two outputs; only a stereo path keeps left and right apart.
            if (outputs == 1 || mainChannels == 1)
                return sidechainChannels == 1 ? sidechainSignal (0, n)
                                              : (sidechainSignal (0, n) + sidechainSignal (1, n)) / 2.0f;
            return sidechainSignal (std::min (ch, sidechainChannels - 1), n);
        };

        for (int block = 0; block < 3; ++block)
            rig.processBlock();

        // To the sidechain: the main input's weight falls from 1; back: it rises from 0.
        for (const bool toSidechain : { true, false })
        {
            rig.set (VantorAudioProcessor::sidechainIndex, toSidechain ? 1.0f : 0.0f);
            rig.processBlock();

            for (int ch = 0; ch < outputs; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    // Sample 0 still carries the old source alone and sample 511 the new one at
                    // 511/512; the full weight comes with the next block. At i = 128 on the way to
                    // the sidechain, w is 0.75, so the expected sample is 0.75 of the main signal
                    // plus 0.25 of the sidechain.
                    const auto w0 = (float) i / (float) blockSize;
                    const auto w = toSidechain ? 1.0f - w0 : w0;
                    const auto expected = w * mainAt (ch, rig.start + i) + (1.0f - w) * sidechainAt (ch, rig.start + i);
                    ASSERT_NEAR (rig.outputSample (ch, i), expected, 1e-6)
                        << c.name << (toSidechain ? ", to sidechain" : ", back") << ", channel " << ch << ", sample "
                        << i;
                }

            rig.processBlock();

            for (int ch = 0; ch < outputs; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_NEAR (rig.outputSample (ch, i),
                                 toSidechain ? sidechainAt (ch, rig.start + i) : mainAt (ch, rig.start + i), 1e-6)
                        << c.name << ": the block after, channel " << ch << ", sample " << i;
        }
    }
}

TEST_F (KestrumBlockProcessingTest, OneMainChannelFeedsBothOutputsAlike)
{
    // Everything that keeps per-channel state on the stereo road at once:
    // colour stages cross-fading (their filters gliding), the sidechain
    // filter gliding, a stereo detector pair heard in audition, the detector
    // moving between input and sidechain.
    struct Case
    {
        const char* name;
        Set sidechain;
        bool averageStereo;
    };

    const Case cases[] = {
        { "stereo sidechain", Set::stereo(), true },
        { "stereo sidechain, louder channel", Set::stereo(), false },
        { "mono sidechain", Set::mono(), true },
        { "no sidechain channels", Set::disabled(), true },
    };

    for (const auto& c : cases)
    {
        Rig rig (Set::mono(), Set::stereo(), c.sidechain);
        ASSERT_TRUE (rig.layoutAccepted) << c.name;
        rig.p.getAverageStereoOption()->value = c.averageStereo ? 1.0f : 0.0f;
        rig.set (VantorAudioProcessor::thresholdIndex, 0.6f);
        rig.set (VantorAudioProcessor::ratioIndex, 0.5f);
        rig.set (VantorAudioProcessor::lookaheadIndex, 0.3f);
        rig.set (VantorAudioProcessor::colourIndex, 0.3f);
        rig.set (VantorAudioProcessor::filterIndex, 0.8f);
        rig.set (VantorAudioProcessor::sidechainIndex, 1.0f);
        rig.prepare();

        // Switching at every 3rd, 5th and 4th block makes the changes meet in varying
        // combinations. Three blocks are 1536 samples, less than the 2400 of a 0.05 s fade, so a
        // new stage is chosen before the previous fade can have ended. Block 9, for instance, sets
        // the mode to 3 / 6 = 0.5, with the detector on the input and audition on.
        for (int block = 0; block < 24; ++block)
        {
            // A new colour stage every few blocks, each switch a 0.05 s
            // cross-fade; the detector and audition move in between.
            rig.set (VantorAudioProcessor::colourModeIndex, (float) ((block / 3) % 7) / 6.0f);
            rig.set (VantorAudioProcessor::sidechainIndex, (block / 5) % 2 == 0 ? 1.0f : 0.0f);
            rig.set (VantorAudioProcessor::auditionIndex, (block / 4) % 2 == 0 ? 1.0f : 0.0f);
            rig.processBlock();

            // Compared without a tolerance: even a rounding difference would show that the two
            // outputs had gone through separate calculations.
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (rig.outputSample (0, i), rig.outputSample (1, i))
                    << c.name << ", block " << block << ", sample " << i;
        }

        // An editor shows two output bars: the right one reads the copy.
        const auto& engine = *rig.p.getEngine();
        // Checked first, so that the equality below cannot pass on two meters that both read 0.
        // Audition is off from block 20 on, so the last four blocks carry the processed signal.
        EXPECT_GT (engine.getOutputMeter (1).getLevel(), 0.0) << c.name;
        EXPECT_EQ (engine.getOutputMeter (0).getLevel(), engine.getOutputMeter (1).getLevel()) << c.name;
        EXPECT_EQ (engine.getInputMeter (0).getLevel(), engine.getInputMeter (1).getLevel()) << c.name;
    }
}

TEST_F (KestrumBlockProcessingTest, SidechainNeverReachesTheOutputAsAudio)
{
    struct Case
    {
        const char* name;
        Set main, output, sidechain;
        bool sidechainChoice;
    };

    // Unity settings: the output must be the main input, whichever buffer
    // channels the sidechain shares with the outputs.
    const Case cases[] = {
        { "no main input, detector on the input", Set::disabled(), Set::stereo(), Set::stereo(), false },
        { "no main input, detector on the sidechain", Set::disabled(), Set::stereo(), Set::stereo(), true },
        { "no main input, mono path", Set::disabled(), Set::mono(), Set::mono(), true },
        { "mono input, stereo out, stereo sidechain", Set::mono(), Set::stereo(), Set::stereo(), true },
        { "mono input, stereo out, mono sidechain", Set::mono(), Set::stereo(), Set::mono(), false },
        { "stereo in and out, stereo sidechain", Set::stereo(), Set::stereo(), Set::stereo(), true },
    };

    for (const auto& c : cases)
    {
        Rig rig (c.main, c.output, c.sidechain);
        ASSERT_TRUE (rig.layoutAccepted) << c.name;
        rig.set (VantorAudioProcessor::sidechainIndex, c.sidechainChoice ? 1.0f : 0.0f);
        rig.prepare();

        for (int block = 0; block < 3; ++block)
            rig.processBlock();

        const auto mainChannels = rig.p.getChannelCountOfBus (true, 0);

        for (int ch = 0; ch < rig.p.getTotalNumOutputChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto expected =
                    mainChannels == 0 ? 0.0f : mainSignal (std::min (ch, mainChannels - 1), rig.start + i);
                ASSERT_NEAR (rig.outputSample (ch, i), expected, 1e-6)
                    << c.name << ", channel " << ch << ", sample " << i;
            }
    }
}

TEST_F (KestrumBlockProcessingTest, PublishesTheInputLevelsOfEachBlock)
{
    Rig rig (Set::mono(), Set::stereo(), Set::stereo());
    rig.prepare();
    rig.processBlock();

    auto rms = [&] (std::function<float (int)> signal)
    {
        double sum = 0.0;
        for (int i = 0; i < blockSize; ++i)
            sum += (double) signal (rig.start + i) * signal (rig.start + i);
        return std::sqrt (sum / blockSize);
    };

    const auto state = rig.p.getInputMeterState();
    EXPECT_EQ (state.mainChannels, 1);
    EXPECT_EQ (state.sidechainChannels, 2);
    EXPECT_FALSE (state.mainIsMultiChannel);
    EXPECT_TRUE (state.outputIsMultiChannel);
    // The levels are packed in buffer order: with one main channel the sidechain follows in slots
    // 1 and 2, while with a stereo main bus, as in the silence test, it starts at slot 2.
    EXPECT_NEAR (state.rmsLevels[0], rms ([] (int n) { return mainSignal (0, n); }), 1e-6);
    EXPECT_NEAR (state.rmsLevels[1], rms ([] (int n) { return sidechainSignal (0, n); }), 1e-6);
    EXPECT_NEAR (state.rmsLevels[2], rms ([] (int n) { return sidechainSignal (1, n); }), 1e-6);
}

TEST_F (KestrumBlockProcessingTest, ProductBypassKeepsTheLookaheadWhileHostBypassIsDry)
{
    struct Case
    {
        const char* name;
        bool productBypass, hostBypass;
    };

    const Case cases[] = {
        { "processing", false, false },
        { "product Bypass", true, false },
        { "host bypass", false, true },
    };

    constexpr int lookaheadSamples = 480; // 0.01 s

    for (const auto& c : cases)
    {
        Rig rig (Set::stereo(), Set::stereo(), Set::stereo());
        rig.set (VantorAudioProcessor::lookaheadIndex, std::sqrt (0.1f));
        rig.set (VantorAudioProcessor::thresholdIndex, 0.5f); // -40 dB
        rig.set (VantorAudioProcessor::ratioIndex, 0.7f);     // about 24:1
        rig.set (VantorAudioProcessor::bypassIndex, c.productBypass ? 1.0f : 0.0f);
        rig.prepare();

        for (int block = 0; block < 200; ++block) // the lookahead glide and the wet smoother settle
            rig.processBlock (c.hostBypass);

        double worstDelayed = 0.0, worstDry = 0.0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto y = rig.outputSample (ch, i);
                const auto delayed = mainSignal (ch, rig.start + i - lookaheadSamples);
                worstDelayed = std::max (worstDelayed, (double) std::abs (y - delayed));
                worstDry = std::max (worstDry, (double) std::abs (y - mainSignal (ch, rig.start + i)));
            }

        if (c.hostBypass)
        {
            // Exact equality: the host's bypass has to hand the samples back unchanged and
            // undelayed, and the lookahead is then no longer reported as latency.
            EXPECT_EQ (worstDry, 0.0) << c.name;
            EXPECT_EQ (rig.p.getLatencySamples(), 0) << c.name;
        }
        else
        {
            EXPECT_EQ (rig.p.getLatencySamples(), lookaheadSamples) << c.name;

            if (c.productBypass)
            {
                // The product's own bypass drops the compression but still goes through the delay,
                // so switching it does not shift the audio in time. The reported latency is the
                // same as when processing.
                EXPECT_LT (worstDelayed, 1e-6) << c.name;
            }
            else
            {
                // The input peaks near -6 dB, some 34 dB above the threshold, so the ratio leaves
                // little of it and the output stays far from the delayed input.
                EXPECT_GT (worstDelayed, 0.1) << c.name << " compresses";
            }
        }
    }
}

TEST_F (KestrumBlockProcessingTest, LimiterOptionAndStereoCombineAreWiredPerBlock)
{
    for (const bool limit : { false, true })
    {
        // A mono input: the stereo limiter measures the mean of the channels.
        Rig rig (Set::mono(), Set::stereo(), Set::stereo());
        // With one main channel both outputs are equal, so their mean is the level of each, and
        // the limit can be checked on channel 0 alone.
        rig.p.getLimiterOption()->value = limit ? 1.0f : 0.0f;
        rig.set (VantorAudioProcessor::outGainIndex, 1.0f); // far above unity
        rig.prepare();

        float peak = 0.0f;

        for (int block = 0; block < 40; ++block)
        {
            rig.processBlock();
            if (block > 20)
                peak = std::max (peak, rig.buffer.getMagnitude (0, 0, blockSize));
        }

        if (limit)
        {
            EXPECT_LT (peak, CvDecibels::dbToGain (-0.9)) << "limited";
        }
        else
        {
            EXPECT_GT (peak, 1.0f) << "not limited";
        }
    }

    // Magnitudes are compared but the sign is kept, so 0.5 and -0.7 give -0.7, not 0.7. The mean
    // is signed too: (0.5 - 0.7) / 2 = -0.1.
    EXPECT_EQ (VantorDSP::combineLouder (0.5, -0.7), -0.7);
    EXPECT_EQ (VantorDSP::combineLouder (0.5, -0.5), -0.5) << "a tie takes the right channel";
    EXPECT_NEAR (VantorDSP::combineMean (0.5, -0.7), -0.1, 1e-12);
}

TEST_F (KestrumBlockProcessingTest, AaxGainReductionMeterFollowsTheEngine)
{
    // The AudioProcessor constructor picks this type up, so it has to be set before the Rig is
    // built. It is put back straight after, or processors built later would be created as AAX as
    // well.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    Rig rig (Set::stereo(), Set::stereo(), Set::stereo());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    auto* meter = rig.p.getGainReductionParameter();
    ASSERT_NE (meter, nullptr);
    rig.set (VantorAudioProcessor::thresholdIndex, 0.5f);
    rig.set (VantorAudioProcessor::ratioIndex, 0.7f);
    rig.prepare();

    for (int block = 0; block < 20; ++block)
        rig.processBlock();

    const auto g = rig.p.getEngine()->getCurrentGainDb();
    EXPECT_LT (g, -6.0);
    // The meter rises with gain reduction: 0 dB gives 0, -6 dB gives 0.5 and -12 dB gives 0.75.
    // With g below -6 the reading is thus over one half.
    EXPECT_NEAR (meter->get(), 1.0 - std::pow (2.0, g / 6.0), 1e-6);
}

// The driver tells which input channels arrived as digital silence, and the
// input levels and the silent way take its word. A block silent but for one
// sample (on either main channel, or on the sidechain), or holding a -0.0,
// must still go the way its samples say: bit for bit as an instance that is
// handed the block without the driver's word and so looks at the samples
// itself. The output gain is not unity, so that a sample wrongly taken as
// silence is heard.
TEST_F (KestrumBlockProcessingTest, OnlyChannelsThatArriveSilentAreTakenAsSilence)
{
    struct Row
    {
        const char* name;
        int channel, at;
        float value;
    };

    const Row rows[] = {
        { "left main, late in the block", 0, 500, 0.5f },
        { "right main, early", 1, 3, -0.5f },
        { "left sidechain", 2, 100, 0.7f },
        { "right sidechain", 3, 400, -0.7f },
        { "a -0.0 on the right main", 1, 200, -0.0f },
    };

    for (const auto& row : rows)
    {
        // told gets the tested block through processBlock and looking through processAudioBlock;
        // up to then both take the same road, so they start that block from the same state.
        Rig told (Set::stereo(), Set::stereo(), Set::stereo()), looking (Set::stereo(), Set::stereo(), Set::stereo());
        juce::AudioBuffer<float> block (4, blockSize), copy (4, blockSize);
        juce::MidiBuffer midi;

        for (auto* rig : { &told, &looking })
        {
            ASSERT_TRUE (rig->layoutAccepted);
            rig->set (VantorAudioProcessor::outGainIndex, 0.3f);
            rig->prepare();

            // Long enough for every glide, tail and meter to come to rest.
            for (int b = 0; b < 200; ++b)
            {
                block.clear();
                rig->p.processBlock (block, midi);
            }
        }

        block.clear();
        block.setSample (row.channel, row.at, row.value);
        // Copied before the first call, which overwrites block with its output.
        copy.makeCopyOf (block);
        told.p.processBlock (block, midi);
        looking.p.processAudioBlock (copy, midi);

        // Bytes are compared because -0.0 == 0.0 is true, and a lost sign would go unseen.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (std::memcmp (block.getReadPointer (c, i), copy.getReadPointer (c, i), sizeof (float)), 0)
                    << row.name << ", channel " << c << ", sample " << i << ": " << block.getSample (c, i)
                    << " against " << copy.getSample (c, i);

        // A sidechain sample must not reach the outputs and a -0.0 has no level to scale, so only
        // the audible main rows are checked. This shows that the comparison above ran with a gain
        // that matters.
        if (row.channel < 2 && row.value != 0.0f)
        {
            EXPECT_NE (block.getSample (row.channel, row.at), row.value) << row.name << ": the gain was not heard";
        }

        const auto levels = told.p.getInputMeterState().rmsLevels;

        // Only the row's own slot may read above 0. In the -0.0 row the value compares equal to 0,
        // so all four slots must read 0.
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ (levels[(size_t) slot] > 0.0f, slot == row.channel && row.value != 0.0f)
                << row.name << ", input level " << slot;
    }
}
