/*
 * Checks what the processor shows a host (parameters, texts, layouts, tail), how it starts up, and
 * above all that its block processing gives exactly the samples of a plain one-sample-at-a-time
 * reference. For that comparison two instances are built alike with the same jitter seeds and fed
 * the same input, one through processAudioBlock and the other through SampleBySample, which
 * carries its own glides from block to block. A single differing sample counts as a failure, so
 * the reference has to keep the same order of steps and the same float and double conversions. The
 * sample rate in gam::Domain is shared by the whole process, so the tests that depend on it set it
 * before building an instance and put 44100 back at their end.
 */
#include "framework/dsp/CvParameterSmoother.h"
#include "framework/processor/CvParameter.h"
#include "gam/Domain.h"
#include "pendrel/PendrelAudioProcessor.h"
#include "pendrel/PendrelDSP.h"
#include "pendrel/PendrelDryWet.h"
#include "pendrel/PendrelShaper.h"
#include "tests/modulation/ModulationTestProduct.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST (PendrelProcessor, HostSeesTwelveParametersThenSlots)
{
    PendrelAudioProcessor p;
    juce::StringArray names;
    for (auto* parameter : p.getParameters())
        names.add (parameter->getName (1024));

    juce::StringArray expected { "Dry/Wet",    "Drive",    "Out Gain", "Delay Time", "Spread Mode", "Delay R Time",
                                 "Tempo Sync", "Feedback", "Jitter",   "Filter",     "Resonance",   "Filter Mode" };
    for (int i = 1; i <= 16; ++i)
        expected.add ("Modulation Control " + juce::String (i));

    // One joined string checks names, order and count together: a renamed, moved, lost or extra
    // parameter changes it.
    EXPECT_EQ (names.joinIntoString ("|"), expected.joinIntoString ("|"));
    EXPECT_EQ (p.getTailLengthSeconds(), 100.0);
    EXPECT_EQ (p.getSettingsTag(), "PENDRELSETTINGS");
    EXPECT_EQ (p.getOptions().size(), 4);
}

TEST (PendrelProcessor, FreshInstanceTexts)
{
    PendrelAudioProcessor p;
    const std::pair<int, const char*> cases[] = {
        { PendrelAudioProcessor::delayTimeIndex, "1/8th" },     { PendrelAudioProcessor::spreadModeIndex, "Linked" },
        { PendrelAudioProcessor::filterIndex, "OFF" },          { PendrelAudioProcessor::driveIndex, "1.0x" },
        { PendrelAudioProcessor::outGainIndex, "1.0x" },        { PendrelAudioProcessor::tempoSyncIndex, "Active" },
        { PendrelAudioProcessor::filterModeIndex, "Low-Pass" }, { PendrelAudioProcessor::dryWetIndex, "50.0%" },
        { PendrelAudioProcessor::feedbackIndex, "0.0%" },
    };

    for (const auto& [index, text] : cases)
    {
        auto* parameter = p.getCvParameter (index);
        EXPECT_EQ (parameter->getText (parameter->getValue(), 1024), text) << parameter->getName (1024);
    }

    // "OFF" is a matter of the text alone: the parameter still delivers a cut-off of 20020 Hz.
    EXPECT_FLOAT_EQ (p.getParameterScaledValue (PendrelAudioProcessor::filterIndex), 20020.0f);
}

TEST (PendrelProcessor, MonoOutputAlwaysRunsLinked)
{
    PendrelAudioProcessor p;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses = { juce::AudioChannelSet::mono() };
    mono.outputBuses = { juce::AudioChannelSet::mono() };
    ASSERT_TRUE (p.setBusesLayout (mono));

    // Both values differ from the ones expected below, so the test can pass only if the processor
    // itself brings the pair back to linked (0.0) and to the centred right delay (0.5).
    p.getCvParameter (PendrelAudioProcessor::spreadModeIndex)->setValueFromUI (1.0f);
    p.getCvParameter (PendrelAudioProcessor::delayRightTimeIndex)->setValueFromUI (0.9f);
    p.updateParameters();

    EXPECT_EQ (p.getCvParameter (PendrelAudioProcessor::spreadModeIndex)->getValue(), 0.0f);
    EXPECT_EQ (p.getCvParameter (PendrelAudioProcessor::delayRightTimeIndex)->getValue(), 0.5f);
}

TEST (PendrelProcessor, RandomRanges)
{
    PendrelAudioProcessor p;
    // The limits are normalised values. Through the curves, the drive's 0.25 to 0.6 is a gain of
    // 0.25 to 1.6, and the filter's 0.1 to 0.9 is 40 to 14600 Hz.
    const std::tuple<int, float, float> cases[] = {
        { PendrelAudioProcessor::dryWetIndex, 0.4f, 1.0f },    { PendrelAudioProcessor::driveIndex, 0.25f, 0.6f },
        { PendrelAudioProcessor::feedbackIndex, 0.0f, 0.8f },  { PendrelAudioProcessor::filterIndex, 0.1f, 0.9f },
        { PendrelAudioProcessor::resonanceIndex, 0.0f, 0.5f },
    };

    for (const auto& [index, low, high] : cases)
    {
        auto* parameter = p.getCvParameter (index);
        EXPECT_EQ (parameter->randomMin, low) << parameter->getName (1024);
        EXPECT_EQ (parameter->randomMax, high) << parameter->getName (1024);
    }
}

// The delay plays two channels: a host may offer it one or two on each side,
// nothing it would play only in part or without an input.
TEST (PendrelProcessor, BusLayoutRule)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set in, out;
        bool accepted;
    };

    // The last two rows pair a side that would be accepted with one that would not, so a rule that
    // looks at the input or the output alone fails here.
    const Case cases[] = {
        { "stereo", Set::stereo(), Set::stereo(), true },
        { "mono", Set::mono(), Set::mono(), true },
        { "mono in stereo out", Set::mono(), Set::stereo(), true },
        { "stereo in mono out", Set::stereo(), Set::mono(), true },
        { "no input", Set::disabled(), Set::stereo(), false },
        { "no output", Set::mono(), Set::disabled(), false },
        { "5.0", Set::create5point0(), Set::create5point0(), false },
        { "7.1", Set::create7point1(), Set::create7point1(), false },
        { "stereo in LCR out", Set::stereo(), Set::createLCR(), false },
        { "quad in mono out", Set::quadraphonic(), Set::mono(), false },
    };

    PendrelAudioProcessor p;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = { c.in };
        layout.outputBuses = { c.out };
        // This call asks about a layout without applying it, which lets one instance serve all the
        // cases.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

namespace
{
    // The modulation order, sample by sample: the pass of sample i (which may
    // end a control-rate period and read the parameters), then the sound of
    // sample i. The drive is a gain on the way in, gliding over 10 ms to
    // the value of the last reading; the output is hard-clipped, then mixed
    // with the dry input by the equal-loudness law at a mix gliding the same
    // way.
    struct SampleBySample
    {
        // The second argument is the 10 ms glide in seconds. The smoother keeps its position
        // between blocks, so one SampleBySample has to stay with one reference instance from its
        // first sample to its last.
        CvParameterSmoother inputGain { 1.0, 0.01 };
        PendrelDryWet dryWet;

        SampleBySample() { dryWet.equalLoudness = true; }

        void process (PendrelAudioProcessor& p, juce::AudioBuffer<float>& block)
        {
            const PendrelShaper hardClip { PendrelShaper::hardClip };
            // The settings are read once before the first sample, so a change made between two
            // blocks already steers the glides of sample 0.
            p.updateParameters();
            read (p);

            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                ModulationContext context;
                const bool mono = block.getNumChannels() == 1;
                const auto l = block.getSample (0, i), r = mono ? 0.0f : block.getSample (1, i);
                // The modulation hears the mean of both channels. With one channel the sample is
                // taken as it is, because averaging it with the zero in r would halve it. The sum
                // is formed in double and rounded once, since another order of rounding could
                // change the last bit.
                context.input = mono ? l : (float) (((double) l + (double) r) * 0.5);

                // A true result means the parameters may have new values. The targets are taken
                // over before the smoothers step, so sample i itself already moves towards them;
                // reading after the step would put the glide one sample late.
                if (p.advanceModulation (context))
                    read (p);

                // Both smoothers step once per sample, outside the channel code, and left and
                // right share the result. A step per channel would make the glides run twice as
                // fast in stereo.
                const auto gain = inputGain.getNextValue();
                const auto mix = dryWet.mixSmoother.getNextValue();

                const auto wetLeft = hardClip.process (p.getLeftChannel()->processSample ((float) (gain * (double) l)));
                // The dry part is the input before the drive gain. The block is overwritten in
                // place, which is why l and r were fetched before either channel is written.
                block.setSample (0, i, (float) dryWet.mix (mix, (double) wetLeft, (double) l));

                if (! mono)
                {
                    const auto wetRight =
                        hardClip.process (p.getRightChannel()->processSample ((float) (gain * (double) r)));
                    block.setSample (1, i, (float) dryWet.mix (mix, (double) wetRight, (double) r));
                }
            }
        }

        // A block at position through the block forms of inBlocks (in
        // blocks) and sample by sample through reference (in samples); the
        // number of samples in which they differ.
        int compare (PendrelAudioProcessor& inBlocks, PendrelAudioProcessor& reference,
                     juce::AudioBuffer<float>& blocks, juce::AudioBuffer<float>& samples, int position, int n)
        {
            const auto numChannels = blocks.getNumChannels();
            // These two buffers refer to the caller's memory from position on and copy nothing, so
            // the results end up in blocks and samples and can still be examined after the last
            // block.
            juce::AudioBuffer<float> block (blocks.getArrayOfWritePointers(), numChannels, position, n);
            juce::AudioBuffer<float> sampleBlock (samples.getArrayOfWritePointers(), numChannels, position, n);
            juce::MidiBuffer midi;

            // The instance in blocks needs its parameters updated before processAudioBlock; for
            // the reference, process() does this itself.
            inBlocks.updateParameters();
            inBlocks.processAudioBlock (block, midi);
            process (reference, sampleBlock);

            int differing = 0;

            // The comparison is exact, with no tolerance. Each channel counts by itself, so a
            // stereo position that is wrong on both sides adds 2.
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    differing += block.getSample (c, i) != sampleBlock.getSample (c, i);

            return differing;
        }

        // Sets targets only: the values in use move there through later getNextValue calls, so
        // reading again with nothing changed has no effect on where a glide ends.
        void read (PendrelAudioProcessor& p)
        {
            inputGain.target = (double) p.getParameterScaledValue (PendrelAudioProcessor::driveIndex);
            dryWet.setMixTarget ((double) p.getParameterScaledValue (PendrelAudioProcessor::dryWetIndex));
        }
    };

    // A prepared instance (mono or stereo) whose channels draw their jitter
    // from seed and seed + 1, so that two of them sound alike.
    std::unique_ptr<PendrelAudioProcessor> makeSeeded (int numChannels, int blockSize, double rate, uint32_t seed)
    {
        auto p = std::make_unique<PendrelAudioProcessor>();

        if (numChannels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses = { juce::AudioChannelSet::mono() };
            mono.outputBuses = { juce::AudioChannelSet::mono() };
            // An ASSERT returns without a value and so cannot stand in a function that returns a
            // pointer; a refused layout is reported here and the instance is still returned.
            EXPECT_TRUE (p->setBusesLayout (mono));
        }

        // In JUCE prepareToPlay does not store the rate and block size in the base class; this
        // call does, so that getSampleRate and getBlockSize agree with the preparation.
        p->setRateAndBufferSizeDetails (rate, blockSize);
        p->prepareToPlay (rate, blockSize);
        // Each channel gets its own seed, so left and right draw different jitter, while two
        // instances made with the same seed draw the same values channel by channel.
        p->getLeftChannel()->seedJitter (seed);
        p->getRightChannel()->seedJitter (seed + 1);
        return p;
    }
}

TEST (PendrelProcessor, StartUpClearTakesItsLengthFromThePreparation)
{
    // The kit's rate is shared by every instance in the process: when this
    // one is built, another may have left it anywhere.
    auto millisecondsUntilCleared = [] (double builtAt, double preparedAt)
    {
        gam::Domain::setSampleRate (builtAt);
        PendrelAudioProcessor p;
        // Blocks of one sample let the loop below see the clear requests after each sample, which
        // makes the count exact.
        p.setRateAndBufferSizeDetails (preparedAt, 1);
        p.prepareToPlay (preparedAt, 1);

        juce::AudioBuffer<float> block (2, 1);
        juce::MidiBuffer midi;
        int samples = 0;

        // Both channels have to be done. The limit of one second keeps the loop from running on if
        // a request is never met; the result is then 1000 ms and fails the check.
        while ((p.getLeftChannel()->isClearRequested() || p.getRightChannel()->isClearRequested())
               && samples < (int) preparedAt)
        {
            // Processing overwrites the block, so the input is written afresh each time. It is not
            // zero, which keeps digital silence out of this measurement.
            block.setSample (0, 0, 0.25f);
            block.setSample (1, 0, -0.25f);
            p.updateParameters();
            p.processAudioBlock (block, midi);
            ++samples;
        }

        return 1000.0 * samples / preparedAt;
    };

    for (const auto preparedAt : { 44100.0, 96000.0 })
    {
        const auto alone = millisecondsUntilCleared (preparedAt, preparedAt);
        // 30 ms are 1323 samples at 44100 Hz and 2880 at 96000 Hz. A length taken from a build at
        // 44100 would last only about 13.8 ms when prepared at 96000.
        EXPECT_NEAR (alone, 30.0, 0.1) << "prepared at the rate it was built at, " << preparedAt << " Hz";

        for (const auto builtAt : { 44100.0, 96000.0, 192000.0 })
            EXPECT_EQ (millisecondsUntilCleared (builtAt, preparedAt), alone)
                << "built at " << builtAt << " Hz, prepared at " << preparedAt << " Hz";
    }

    // The rate outlives this test, so it goes back to 44100 for whatever runs next in the process.
    gam::Domain::setSampleRate (44100.0);
}

TEST (PendrelProcessor, StretchesBetweenReadingsKeepTheModulationOrder)
{
    using P = PendrelAudioProcessor;

    struct Row
    {
        const char* name;
        int blockSize, numChannels;
        std::vector<int> cabled; // parameters the first slot's LFO moves
    };

    // clang-format off
    const Row rows[] = {
        { "output gain, cut-off and feedback, blocks of 512", 512, 2, { P::outGainIndex, P::filterIndex, P::feedbackIndex } },
        { "the same in blocks of 37", 37, 2, { P::outGainIndex, P::filterIndex, P::feedbackIndex } },
        { "delay time, jitter and resonance, blocks of 100", 100, 2, { P::delayTimeIndex, P::jitterIndex, P::resonanceIndex } },
        { "mono, output gain and feedback, blocks of 64", 64, 1, { P::outGainIndex, P::feedbackIndex } },
        { "delay times, spread mode, drive, output gain and dry/wet, blocks of 512", 512, 2,
          { P::delayTimeIndex, P::delayRightTimeIndex, P::spreadModeIndex, P::driveIndex, P::outGainIndex, P::dryWetIndex } },
        { "mono, drive, output gain and dry/wet, blocks of 37", 37, 1, { P::driveIndex, P::outGainIndex, P::dryWetIndex } },
    };
    // clang-format on

    const double rate = 48000.0;

    for (const auto& row : rows)
    {
        // The channels' clear timers take the kit's rate when they are built.
        gam::Domain::setSampleRate (rate);

        auto make = [&row, rate]
        {
            auto p = makeSeeded (row.numChannels, row.blockSize, rate, 11u);
            // With tempo sync off, 0.2 is a delay of 10 x 0.008 + 0.005 s = 85 ms, so delayed
            // sound and its feedback return many times within the one second tested.
            p->getCvParameter (P::tempoSyncIndex)->setValue (0.0f);
            p->getCvParameter (P::delayTimeIndex)->setValue (0.2f);
            p->getCvParameter (P::filterIndex)->setValue (0.6f);
            p->getCvParameter (P::feedbackIndex)->setValue (0.5f);
            p->getCvParameter (P::jitterIndex)->setValue (0.3f);

            auto& manager = *ModulationManager::of (*p);

            // Slot 0 has to exist before it gets a type, a knob value and cables; the loop adds
            // one only where the instance does not already have it.
            while (manager.getNumSlots() < 1)
                manager.addModulator();

            rack::setType (manager, 0, ModulatorTypes::sine);
            rack::knob (manager, 0, "FREQ").setValue (0.7f);

            for (const auto index : row.cabled)
                rack::cable (manager, rack::outputPin (manager, 0, 0), p->getCvParameter (index)->getInputPin());

            return p;
        };

        auto inBlocks = make();
        auto reference = make();
        SampleBySample sampleBySample;

        const int total = (int) (1.0 * rate);
        juce::AudioBuffer<float> blocks (row.numChannels, total), samples (row.numChannels, total);
        // A fixed seed gives the same noise on each run, so a failure can be repeated.
        juce::Random random (5);

        for (int c = 0; c < row.numChannels; ++c)
            for (int i = 0; i < total; ++i)
                blocks.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

        // The copy is made before any processing, because both ways work in place and have to
        // start from the same input.
        samples.makeCopyOf (blocks);
        juce::MidiBuffer midi;
        std::vector<float> valuesAtStart;
        bool parametersMoved = false;

        // The starting values are kept because equal outputs prove little if the cables do
        // nothing: at least one cabled parameter has to be seen to move.
        for (const auto index : row.cabled)
            valuesAtStart.push_back (inBlocks->getParameterScaledValue (index));

        for (int position = 0; position < total; position += row.blockSize)
        {
            const auto n = std::min (row.blockSize, total - position);
            // Stops at the first block that differs. The channels carry state onwards, so later
            // blocks would mostly repeat the same difference and hide where it began.
            ASSERT_EQ (sampleBySample.compare (*inBlocks, *reference, blocks, samples, position, n), 0)
                << row.name << ", block at sample " << position;

            for (size_t k = 0; k < row.cabled.size(); ++k)
                parametersMoved =
                    parametersMoved || inBlocks->getParameterScaledValue (row.cabled[k]) != valuesAtStart[k];
        }

        EXPECT_TRUE (parametersMoved) << row.name << ": the cables moved nothing";
    }

    gam::Domain::setSampleRate (44100.0);
}

// Digital silence that finds both channels at rest takes a shortcut: its
// outputs, and every state a later sample depends on (the line, the clocks,
// the jitter values drawn, the loop's filters), must be what the sample-by-
// sample way gives. Noise, a long silence (a setting changed in it), noise
// again, and silence to the end.
TEST (PendrelProcessor, SilenceAfterSignalMatchesSampleBySample)
{
    using P = PendrelAudioProcessor;

    struct Row
    {
        const char* name;
        int blockSize, numChannels;
        // The settings apply before the first sample, while inSilence is applied to both instances
        // at changeAt, with the input already silent.
        std::vector<std::pair<int, float>> settings, inSilence;
    };

    // clang-format off
    const Row rows[] = {
        { "defaults, blocks of 512", 512, 2, {}, {} },
        { "defaults, blocks of 37", 37, 2, {}, {} },
        { "feedback, resonance and jitter, free time", 100, 2,
          { { P::tempoSyncIndex, 0.0f }, { P::delayTimeIndex, 0.3f }, { P::feedbackIndex, 0.8f },
            { P::resonanceIndex, 0.5f }, { P::jitterIndex, 0.5f } }, {} },
        // The lines still hold the noise a long time back: a longer delay
        // taken up in the silence reads it.
        { "a longer delay taken up in the silence", 512, 2, { { P::tempoSyncIndex, 0.0f }, { P::delayTimeIndex, 0.2f } },
          { { P::delayTimeIndex, 0.6f } } },
        { "mono, feedback, a high-pass taken up in the silence", 64, 1, { { P::feedbackIndex, 0.5f } },
          { { P::filterModeIndex, 0.5f }, { P::filterIndex, 0.3f } } },
    };
    // clang-format on

    const double rate = 48000.0;
    // In samples: a burst of 9600, a rest of 120000, then both again, 259200 in all. The change
    // comes at 96000, two seconds in, and leaves 0.7 s of silence in which its effect can show.
    const int burst = (int) (0.2 * rate), rest = (int) (2.5 * rate), total = 2 * burst + 2 * rest;
    const int changeAt = burst + (int) (1.8 * rate);

    for (const auto& row : rows)
    {
        gam::Domain::setSampleRate (rate);

        auto make = [&row, rate]
        {
            auto p = makeSeeded (row.numChannels, row.blockSize, rate, 21u);

            for (const auto& [index, value] : row.settings)
                p->getCvParameter (index)->setValue (value);

            return p;
        };

        auto inBlocks = make();
        auto reference = make();
        SampleBySample sampleBySample;

        juce::AudioBuffer<float> blocks (row.numChannels, total), samples (row.numChannels, total);
        // A new JUCE buffer is not cleared. The rests have to be exact zeros to count as digital
        // silence, and the noise is then written over two stretches only.
        blocks.clear();
        juce::Random random (7);

        // The second burst, at sample 129600, brings out any state that went wrong during the
        // silence, even if the silent output itself was right.
        for (const auto start : { 0, burst + rest })
            for (int c = 0; c < row.numChannels; ++c)
                for (int i = start; i < start + burst; ++i)
                    blocks.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

        samples.makeCopyOf (blocks);
        juce::MidiBuffer midi;
        int mismatches = 0, firstMismatch = -1;

        for (int position = 0; position < total;)
        {
            if (position == changeAt)
                for (auto* p : { inBlocks.get(), reference.get() })
                    for (const auto& [index, value] : row.inSilence)
                        p->getCvParameter (index)->setValue (value);

            auto n = std::min (row.blockSize, total - position);

            // The block before the change is cut short so that the next one starts exactly there;
            // the test above for equality would otherwise miss it. With blocks of 512, the one at
            // 95744 shrinks to 256 samples.
            if (position < changeAt && position + n > changeAt)
                n = changeAt - position;

            const auto differing = sampleBySample.compare (*inBlocks, *reference, blocks, samples, position, n);
            // Keeps the start of the first block that differs, not the exact sample. Unlike the
            // modulation test, this one runs on and counts all the differences.
            firstMismatch = firstMismatch < 0 && differing > 0 ? position : firstMismatch;
            mismatches += differing;

            position += n;
        }

        EXPECT_EQ (mismatches, 0) << row.name << ", first at sample " << firstMismatch;

        // The name is a plain character pointer, so one side is made a std::string to compare the
        // letters and not the addresses.
        if (row.name == std::string ("a longer delay taken up in the silence"))
        {
            // Two equal but silent outputs would pass the check above, so the old noise has to be
            // heard as well. The new delay is 10 x 0.216 + 0.005 = 2.165 s: at that length the
            // burst from 0 to 0.2 s returns between 2.165 and 2.365 s, after the change at 2.0 s
            // and before the second burst at 2.7 s.
            EXPECT_GT (samples.getMagnitude (0, changeAt, burst + rest - changeAt), 0.0f)
                << row.name << ": the old noise was not heard";
        }
    }

    gam::Domain::setSampleRate (44100.0);
}
