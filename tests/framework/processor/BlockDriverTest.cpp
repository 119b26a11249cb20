/*
 * Drives a small product through the calls a host makes and checks what comes out of the shared
 * block handling: bypass fades, dry routing, latency reports, transport, tempo, sample rate,
 * offline switching, automation and input that is not a number. The product inverts its input, so
 * the sign of an output sample tells whether it took the processed or the dry path. The bypass
 * tests send blocks of ones through run and turn each result into a letter with shapeOf, so a
 * whole sequence compares as one string. The switch state lives in the product from block to
 * block, which is why the order of calls matters and the cases start with a new instance.
 */
#include "TestProduct.h"

#include "framework/dsp/CvTempoSync.h"
#include "gam/Domain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <thread>

namespace
{
    // A fade lasts one whole block, so eight samples are enough to see a full ramp, in steps of
    // 1/8.
    constexpr int blockSize = 8;

    // One block of a constant 1 on every channel.
    juce::AudioBuffer<float> constantBlock (int channels = 2, int samples = blockSize)
    {
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, samples);

        return buffer;
    }

    // 'P' processed block, 'B' host-bypassed block.
    std::vector<juce::AudioBuffer<float>> run (TestProduct& product, const std::string& calls)
    {
        std::vector<juce::AudioBuffer<float>> out;
        juce::MidiBuffer midi;

        for (char call : calls)
        {
            // The product works in place, so every call needs a new block of ones; with a reused
            // one, the level and sign left by the previous call would mix into the next result.
            auto buffer = constantBlock();

            if (call == 'P')
                product.processBlock (buffer, midi);
            else
                product.processBlockBypassed (buffer, midi);

            out.push_back (buffer);
        }

        return out;
    }

    // 'p' processed at full level, 'd' dry at full level, '<' fading out, '>'
    // fading in; upper case for the processed (inverted) path in fades.
    char shapeOf (const juce::AudioBuffer<float>& block)
    {
        // In a fade one end may be 0 and carry no sign, so the sum of both ends decides the path.
        // A processed fade-in has 0 and -0.875: the sum is negative, a becomes 0, b becomes 0.875,
        // and the result is I.
        const float first = block.getSample (0, 0);
        const float last = block.getSample (0, blockSize - 1);
        const float sign = (first + last) < 0.0f ? -1.0f : 1.0f;
        const float a = first * sign, b = last * sign;

        // Exact comparison is intended: at full level the ones have to pass with no gain error at
        // all.
        if (a == 1.0f && b == 1.0f)
            return sign < 0 ? 'p' : 'd';
        if (a == 0.0f && b > 0.0f)
            return sign < 0 ? 'I' : 'i';
        if (a == 1.0f && b < 1.0f)
            return sign < 0 ? 'O' : 'o';
        // Other levels get a letter that no expected string contains, so a wrong gain fails the
        // test instead of passing as a similar shape.
        return '?';
    }

    std::string shapes (const std::vector<juce::AudioBuffer<float>>& blocks)
    {
        std::string s;
        for (auto& b : blocks)
            s += shapeOf (b);
        return s;
    }
} // namespace

TEST (BlockDriver, BypassSwitchFadesThroughSilence)
{
    struct Case
    {
        const char* name;
        std::string calls;
        std::string expected;
    };

    // I/O: processed fading in/out; i/o: dry fading in/out; p/d full level.
    const Case cases[] = {
        { "new instance fades in", "PPP", "Ipp" },
        { "new instance bypassed from the start", "BBB", "idd" },
        { "bypass on then off", "PPBBBPPP", "IpOidoIp" },
        { "alternating never sounds at full level", "PBPBPB", "IOIOIO" },
    };

    // A switch takes two blocks, and the path changes only at silence. In PPBBBPPP the first B is
    // still processed and fades out (O), the second fades the dry signal in (i), the third is dry
    // at full level (d); the next P fades dry out (o) before the processed path returns (I, p).
    // When alternating, each B is spent on fading out, so the dry path is never reached.
    for (const auto& c : cases)
    {
        TestProduct product;
        product.prepareToPlay (48000.0, blockSize);
        EXPECT_EQ (shapes (run (product, c.calls)), c.expected) << c.name;
    }
}

TEST (BlockDriver, FirstBlockRisesLinearlyFromZero)
{
    TestProduct product;
    product.prepareToPlay (48000.0, blockSize);
    auto blocks = run (product, "P");

    // Sample i has the gain i / 8, from 0 up to 0.875 at the last sample; the full level comes
    // only with the next block. The minus sign is the product's inversion.
    for (int i = 0; i < blockSize; ++i)
        EXPECT_FLOAT_EQ (blocks[0].getSample (0, i), -(float) i / blockSize) << "sample " << i;
}

TEST (BlockDriver, ZeroSampleBlockLeavesTheSwitch)
{
    TestProduct product;
    // Some hosts send blocks without samples. Such a block has no room for a ramp, so it must not
    // count as a completed fade.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    product.processBlock (empty, midi);
    product.processBlockBypassed (empty, midi);
    EXPECT_EQ (product.getBypassState(), silentPoint);
    // The first block with samples still fades in. Had the empty ones moved the switch on, this
    // would start at another level or on the other path.
    EXPECT_EQ (shapes (run (product, "P")), "I");
}

TEST (BlockDriver, DryPathUsesTheMainBusesOnly)
{
    struct Case
    {
        const char* name;
        juce::AudioChannelSet in, out, sidechain;
        std::vector<float> expected; // per buffer channel after the dry block
    };

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();

    // clang-format off
    const Case cases[] = {
        { "1 in 2 out copies the input", mono, stereo, none, { 1.0f, 1.0f } },
        { "2 in 2 out untouched", stereo, stereo, none, { 1.0f, 2.0f } },
        { "2 in 4 out silences 2 and 3", stereo, juce::AudioChannelSet::quadraphonic(), none, { 1.0f, 2.0f, 0.0f, 0.0f } },
        { "mono in stereo out with sidechain", mono, stereo, stereo, { 1.0f, 1.0f, 3.0f } },
        { "no main input with sidechain", none, stereo, stereo, { 0.0f, 0.0f } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        auto buses = TestProduct::Buses().withInput ("Input", c.in, true).withOutput ("Output", c.out, true);
        // Without a sidechain the bus is left out entirely, not added as a disabled one.
        if (! c.sidechain.isDisabled())
            buses = buses.withInput ("Sidechain", c.sidechain, true);

        TestProduct product (buses);
        // Inputs and outputs share one buffer, so it needs the larger of the two totals: mono plus
        // a stereo sidechain makes 3 inputs against 2 outputs, hence 3 channels.
        const int channels = juce::jmax (product.getTotalNumInputChannels(), product.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);

        // Each channel gets its own number, so the result shows where it was copied from. With
        // mono in and a sidechain, channel 1 starts as sidechain with 2; a result of 1 proves that
        // the main input replaced it.
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), (float) (ch + 1), blockSize);

        juce::MidiBuffer midi;
        // The dry path is called directly, so no fade scales the values. The class name in front
        // picks the base implementation, whatever TestProduct overrides.
        product.CvPluginProcessor::processBypassedBlock (buffer, midi);

        // Only output channels are compared; the buffer may have more, which carry input alone.
        for (size_t ch = 0; ch < c.expected.size() && (int) ch < product.getTotalNumOutputChannels(); ++ch)
            EXPECT_EQ (buffer.getSample ((int) ch, blockSize - 1), c.expected[ch]) << c.name << ", channel " << ch;
    }
}

namespace
{
    struct LatencyListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            // The same callback also announces other kinds of change, so only those flagged as
            // latency are recorded, with the value the product has at that moment.
            if (details.latencyChanged)
                reported.push_back (p->getLatencySamples());
        }
        std::vector<int> reported;
    };
} // namespace

TEST (BlockDriver, LatencyIsReportedOnlyWhenItChanges)
{
    TestProduct product;
    LatencyListener listener;
    // Registered before prepareToPlay, so that a latency set during preparation is recorded too.
    product.addListener (&listener);
    product.latencyToSet = 64;
    product.prepareToPlay (48000.0, blockSize);

    std::vector<int> seen;
    juce::MidiBuffer midi;

    for (char call : std::string ("PPBBBPP"))
    {
        auto buffer = constantBlock();
        if (call == 'P')
            product.processBlock (buffer, midi);
        else
            product.processBlockBypassed (buffer, midi);
        // Read after every block, so the list shows in which block the value changes and not just
        // that it does.
        seen.push_back (product.getLatencySamples());
    }

    // The listener is destroyed before the product, so it has to be unregistered here or the
    // product would keep a dangling pointer.
    product.removeListener (&listener);
    // Processed fade-in, full, fade-out (still processed), dry fade-in, dry,
    // dry fade-out, processed fade-in.
    EXPECT_EQ (seen, (std::vector<int> { 64, 64, 64, 0, 0, 0, 64 }));
    // Seven blocks give only three reports, one for each change: 0 to 64, 64 to 0 and back to 64.
    // Hosts may rebuild their delay compensation on a report, so repeated ones would be costly.
    EXPECT_EQ (listener.reported, (std::vector<int> { 64, 0, 64 }));
}

namespace
{
    // Stands in for the host's transport. A test sets the fields, and the next updateTempo sees
    // them as the current position.
    struct FakePlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setTimeInSamples (timeInSamples);
            // The tempo is optional in a position. 0 and NaN fail this comparison and leave it
            // unset, while infinity and 1.0e300 pass and are handed over as they are.
            if (bpm > 0.0)
                info.setBpm (bpm);
            return info;
        }
        bool playing = false;
        juce::int64 timeInSamples = 0;
        double bpm = 0.0;
    };
} // namespace

TEST (BlockDriver, TransportRestarts)
{
    struct Step
    {
        bool playing;
        juce::int64 position;
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int expectedRestarts;
    };

    // Two events count as a restart: playback starting, at any position, and a return to 0 during
    // playback. The loop case has both, hence 2. Staying at 0 counts once, for the start, and a
    // jump to another position does not count.
    const Case cases[] = {
        { "playback starts at 12345", { { false, 0 }, { true, 12345 }, { true, 12857 } }, 1 },
        { "loop back to 0 while playing", { { true, 5000 }, { true, 5512 }, { true, 0 } }, 2 },
        { "staying at 0 while playing", { { true, 0 }, { true, 0 }, { true, 0 } }, 1 },
        { "jump to 5000 while playing", { { true, 100 }, { true, 5000 } }, 1 },
        { "stopped transport", { { false, 0 }, { false, 0 } }, 0 },
    };

    for (const auto& c : cases)
    {
        // A new product has not seen a playing transport yet, so a case whose first step is
        // already playing counts that step as a start.
        TestProduct product;
        FakePlayHead playHead;
        product.setPlayHead (&playHead);

        for (const auto& step : c.steps)
        {
            playHead.playing = step.playing;
            playHead.timeInSamples = step.position;
            product.updateTempo();
        }

        EXPECT_EQ (product.restarts, c.expectedRestarts) << c.name;
        // The play head goes out of scope before the product, so the pointer is taken back first.
        product.setPlayHead (nullptr);
    }
}

TEST (BlockDriver, TempoBelowOneOrNotANumberGivesTheModulators120)
{
    // 1.0 is the lowest tempo kept. Infinity and 1.0e300 are above 1 but have no finite float
    // value, so they fall back to 120 too; otherwise the modulators would compute with an infinite
    // tempo.
    const std::pair<double, float> cases[] = { { 0.5, 120.0f },
                                               { 0.0, 120.0f },
                                               { 1.0, 1.0f },
                                               { 93.5, 93.5f },
                                               { std::numeric_limits<double>::quiet_NaN(), 120.0f },
                                               { std::numeric_limits<double>::infinity(), 120.0f },
                                               { 1.0e300, 120.0f } };

    for (const auto& [hostBpm, expected] : cases)
    {
        TestProduct product;
        FakePlayHead playHead;
        playHead.bpm = hostBpm;
        product.setPlayHead (&playHead);
        product.updateTempo();
        EXPECT_FLOAT_EQ (ModulationManager::of (product)->getTempoSync()->bpm.load(), expected)
            << "host bpm " << hostBpm;
        product.setPlayHead (nullptr);
    }

    // With no play head at all there is no position to ask for, and the same 120 applies.
    TestProduct withoutPlayHead;
    withoutPlayHead.updateTempo();
    EXPECT_FLOAT_EQ (ModulationManager::of (withoutPlayHead)->getTempoSync()->bpm.load(), 120.0f);
}

TEST (BlockDriver, EveryPreparationSetsTheKitRate)
{
    // JUCE takes the wrapper type from this static setting while the processor is being
    // constructed. It is reset right after, so that products built later are not taken for VST3.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    TestProduct product;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // The rest is only meaningful for a product built as VST3, so the test stops here if the type
    // was not taken over.
    ASSERT_EQ (product.getWrapperTypeName(), "VST3");

    product.prepareToPlay (48000.0, blockSize);
    // The rate belongs to the whole process and not to one product, so each preparation has to set
    // it again, even if an earlier one already did.
    EXPECT_EQ (gam::Domain::getSampleRate(), 48000.0);
    product.prepareToPlay (0.0, blockSize);
    EXPECT_EQ (gam::Domain::getSampleRate(), 48000.0) << "a rate of 0 is ignored";
    product.prepareToPlay (96000.0, blockSize);
    EXPECT_EQ (gam::Domain::getSampleRate(), 96000.0);
    // Nothing is checked after this. The shared rate outlives the test, so this call determines
    // what later tests find.
    product.prepareToPlay (44100.0, blockSize);
}

TEST (BlockDriver, OfflineSwitchCallsHooksOnChange)
{
    // Writes one character per hook call, so the log shows the order of the calls as well as their
    // number.
    struct Counting : TestProduct
    {
        void nonRealtimeStarted() override { log += "+"; }
        void nonRealtimeStopped() override { log += "-"; }
        std::string log;
    } product;

    // Six calls contain three changes. The first false matches the initial state and the repeated
    // values change nothing, which leaves start, stop, start.
    for (bool offline : { false, true, true, false, false, true })
        product.setNonRealtime (offline);

    EXPECT_EQ (product.log, "+-+");
    EXPECT_TRUE (product.isNonRealtime());
}

TEST (BlockDriver, AutomationSlotsPushOnlyWhenTheModulationStructureIsFree)
{
    TestProduct product;
    // With identity conversions in both directions, the knob's scaled and normalised values are
    // the same number.
    auto passThrough = [] (double x) { return x; };
    CvParameter knob ("Knob", 0.0f, passThrough, passThrough, "", "Knob");
    auto* slot = product.getModulationParameter (0);
    slot->addLinkedParameter (&knob);
    slot->setValue (0.25f);

    std::atomic<bool> held { false }, release { false };
    // The lock has to be held by another thread: a JUCE critical section can be entered again by
    // its owner, so holding it on this thread would not keep the call below out.
    std::thread messageThread (
        [&]
        {
            const juce::ScopedLock lock (product.getModulationManager()->getStructureLock());
            held = true;
            while (! release)
                std::this_thread::yield();
        });

    // Without this wait, the call below could run before the other thread has the lock, and the
    // value would be pushed.
    while (! held)
        std::this_thread::yield();

    // This must return without waiting for the lock. The other thread lets go only when release is
    // set further down, so a blocking lock here would hang the test.
    product.applyModulationControls();
    EXPECT_EQ (knob.getValue(), 0.0f) << "skipped while the structure lock is held";

    release = true;
    // Joining makes sure that the lock is free again before the second attempt.
    messageThread.join();
    product.applyModulationControls();
    EXPECT_EQ (knob.getValue(), 0.25f) << "pushed at the next reading";

    // Knob and slot point at each other, and the knob is destroyed before the product. Both links
    // are cut so that neither side is left with a pointer to the other.
    slot->removeLinkedParameter (&knob);
    knob.modulationSlot = nullptr;
}

TEST (BlockDriver, HostValuesThatAreNotNumbersAreIgnored)
{
    TestProduct product;
    for (int index : { (int) TestProduct::mixIndex, (int) TestProduct::modeIndex })
    {
        auto* parameter = product.getCvParameter (index);
        const float before = parameter->getValue();
        // NaN is not equal to anything, itself included, so the comparison below would fail if it
        // had been stored. It also passes unnoticed through limits written as less-than or
        // greater-than tests.
        parameter->setValue (std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ (parameter->getValue(), before) << parameter->getName (1024);
    }
}

namespace
{
    // Keeps a copy of what its block was given.
    struct InputRecorder : TestProduct
    {
        using TestProduct::TestProduct;

        void processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            // The copy has to come first, because the base call changes the buffer in place.
            heard.makeCopyOf (buffer);
            TestProduct::processAudioBlock (buffer, midi);
        }

        juce::AudioBuffer<float> heard;
    };

    // Builds a float from an exact bit pattern, which arithmetic cannot do reliably for NaNs. For
    // example, 0x7f800001 is just one above the pattern of infinity, 0x7f800000. Copying the bytes
    // avoids the undefined behaviour of a pointer cast.
    float fromBits (juce::uint32 bits)
    {
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    // Comparing bits is stricter than comparing floats: -0 equals 0 as a float, but their patterns
    // differ.
    juce::uint32 bitsOf (float value)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }
} // namespace

TEST (BlockDriver, ProductHearsSamplesThatAreNotNumbersAsSilence)
{
    // Rows marked finite must arrive bit for bit, the others as 0.
    struct Row
    {
        const char* name;
        float value;
        bool finite;
    };

    // clang-format off
    const Row rows[] = {
        { "quiet NaN",                  std::numeric_limits<float>::quiet_NaN(),      false },
        { "signalling NaN",             std::numeric_limits<float>::signaling_NaN(),  false },
        { "negative NaN",               fromBits (0xffc00000u),                       false },
        { "NaN with the lowest payload", fromBits (0x7f800001u),                      false },
        { "+inf",                       std::numeric_limits<float>::infinity(),       false },
        { "-inf",                       -std::numeric_limits<float>::infinity(),      false },
        { "largest float",              std::numeric_limits<float>::max(),            true },
        { "lowest float",               std::numeric_limits<float>::lowest(),         true },
        { "smallest normal",            std::numeric_limits<float>::min(),            true },
        { "smallest subnormal",         std::numeric_limits<float>::denorm_min(),     true },
        { "-0",                         -0.0f,                                        true },
        { "0.25",                       0.25f,                                        true },
    };
    // clang-format on
    constexpr int numRows = (int) std::size (rows);

    // Main input and sidechain: the products read both.
    const auto stereo = juce::AudioChannelSet::stereo();
    // Channels 0 and 1 are the main input, 2 and 3 the sidechain.
    InputRecorder product (TestProduct::Buses()
                               .withInput ("Input", stereo, true)
                               .withOutput ("Output", stereo, true)
                               .withInput ("Sidechain", stereo, true));
    // The block is as long as the table, so one block holds each row exactly once per channel.
    product.prepareToPlay (48000.0, numRows);
    ASSERT_EQ (product.getTotalNumInputChannels(), 4);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (4, numRows);
    buffer.clear();
    product.processBlock (buffer, midi); // the fade-in block

    // Each channel has every row, at a different place.
    for (int channel = 0; channel < 4; ++channel)
        for (int i = 0; i < numRows; ++i)
            buffer.setSample (channel, (i + channel) % numRows, rows[i].value);

    product.processBlock (buffer, midi);
    // The loops below read four channels of the copy, so a smaller one has to stop the test here.
    ASSERT_EQ (product.heard.getNumChannels(), 4);

    for (int channel = 0; channel < 4; ++channel)
    {
        for (int i = 0; i < numRows; ++i)
        {
            const auto& row = rows[i];
            // Uses the same shift as the filling loop: of the 12 rows, row 11 on channel 3 is at
            // (11 + 3) % 12 = 2. Since the channels differ in order, samples taken from the wrong
            // channel would not match.
            const auto heard = product.heard.getSample (channel, (i + channel) % numRows);

            // Very small and very large values are valid audio data, so a filter that also flushed
            // subnormals, clipped peaks or dropped the sign of -0 would fail here.
            if (row.finite)
                EXPECT_EQ (bitsOf (heard), bitsOf (row.value)) << row.name << " on channel " << channel << " changed";
            else
                EXPECT_EQ (heard, 0.0f) << row.name << " on channel " << channel << " not heard as silence";
        }
    }
}
