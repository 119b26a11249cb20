#include "KestrumRateFixture.h"

#include "framework/processor/CvParameter.h"
#include "kestrum/VantorAudioProcessor.h"
#include "tests/modulation/ModulationTestProduct.h"

#include <memory>

namespace
{
    using P = VantorAudioProcessor;
    using KestrumReadingTest = KestrumRateFixture;

    class CountingKestrum : public VantorAudioProcessor
    {
    public:
        void updateParameters() override
        {
            ++readings;
            VantorAudioProcessor::updateParameters();
        }

        int readings = 0;
    };

    // What a host or a user does between blocks, to both instances alike.
    struct Change
    {
        int parameter;
        float value;
    };

    // Settings whose reading does more than copy a value (a running level that
    // moves the knee, a colour stage that leaves its cross-fade at a reading,
    // a lookahead that starts with a state) among plain ones, each at a value
    // the signal can hear.
    // clang-format off
    const Change changes[] = {
        { P::thresholdIndex, 0.55f },   { P::colourIndex, 0.6f },       { P::colourModeIndex, 0.4f },
        { P::autoThresholdIndex, 1.0f }, { P::ratioIndex, 0.5f },        { P::colourModeIndex, 0.8f },
        { P::filterIndex, 0.8f },        { P::attackIndex, 0.2f },       { P::autoThresholdIndex, 0.0f },
        { P::colourIndex, 0.0f },        { P::colourModeIndex, 0.2f },   { P::lookaheadIndex, 0.3f },
        { P::envelopeStyleIndex, 0.4f }, { P::colourIndex, 0.7f },       { P::peakIndex, 1.0f },
        { P::agcIndex, 1.0f },           { P::releaseIndex, 0.7f },      { P::auditionIndex, 1.0f },
        { P::auditionIndex, 0.0f },      { P::dryWetIndex, 0.6f },       { P::kneeIndex, 0.8f },
        { P::expandIndex, 1.0f },        { P::colourModeIndex, 0.4f },   { P::filterIndex, 0.3f },
    };
    // clang-format on
} // namespace

// A reading that finds nothing new is left out. That must be unheard: an
// instance that reads at every reading, given the same blocks and the same
// changes (a setting now and then, other instances moving the process-wide
// rates, a state loaded, a cable plugged and its socket switched off and on), puts
// out the same samples bit for bit, in blocks of many sizes.
TEST_F (KestrumReadingTest, LeavingOutReadingsThatFindNothingNewIsUnheard)
{
    const double rate = 48000.0;
    CountingKestrum leaving, reading;
    reading.setReadsUnchangedParameters (true);

    for (auto* p : { &leaving, &reading })
    {
        p->setRateAndBufferSizeDetails (rate, 1024);
        p->prepareToPlay (rate, 1024);
        p->getCvParameter (P::thresholdIndex)->setValue (0.7f);
    }

    juce::Random random (17);
    juce::AudioBuffer<float> a (4, 1024), b (4, 1024);
    juce::MidiBuffer midi;
    const int blockSizes[] = { 512, 37, 100, 1, 256, 999, 64 };
    int position = 0;

    for (int block = 0; block < 420; ++block)
    {
        const auto n = blockSizes[(size_t) block % std::size (blockSizes)];

        // A state that brings what the instance has starts its lookahead
        // where the lookahead's glide is heading, and changes no value.
        if (block == 8 * 30 + 4)
        {
            for (auto* p : { &leaving, &reading })
            {
                juce::MemoryBlock state;
                p->getStateInformation (state);
                p->setStateInformation (state.getData(), (int) state.getSize());
            }
        }

        // Every eighth block a change, most of them from the table; the
        // blocks between find nothing new.
        if (block % 8 == 3)
        {
            const auto step = block / 8;

            // Another instance prepared at 44.1 kHz and one at 48 kHz between
            // two blocks (the envelope style is Goopy by now); another moving
            // the kit's rate, and back.
            if (step == 20)
            {
                SampleRate::instance().setRate (44100.0);
                SampleRate::instance().setRate (rate);
            }
            else if (step == 22)
                gam::Domain::setSampleRate (44100.0);
            else if (step == 24)
                gam::Domain::setSampleRate (rate);

            for (auto* p : { &leaving, &reading })
            {
                auto& manager = *ModulationManager::of (*p);

                if (step == 20 || step == 22 || step == 24)
                    continue;

                if (step == 30)
                    p->getCvParameter (P::lookaheadIndex)->setValue (0.6f);
                else if (step == 36)
                    rack::cable (manager, rack::outputPin (manager, 0, 0),
                                 p->getCvParameter (P::dryWetIndex)->getInputPin());
                else if (step == 40)
                    p->getCvParameter (P::dryWetIndex)->getInputPin()->setSocketEnabled (false);
                else if (step == 44)
                    p->getCvParameter (P::dryWetIndex)->getInputPin()->setSocketEnabled (true);
                else
                {
                    const auto& change = changes[(size_t) step % std::size (changes)];
                    p->getCvParameter (change.parameter)->setValue (change.value);
                }
            }
        }

        a.setSize (4, n, false, false, true);
        b.setSize (4, n, false, false, true);

        for (int i = 0; i < n; ++i)
        {
            // Loud and quiet stretches, so that the knee is crossed both ways.
            const auto level = ((position + i) / 7000) % 2 == 0 ? 0.6f : 0.02f;

            for (int c = 0; c < 4; ++c)
                a.setSample (c, i, level * (random.nextFloat() * 2.0f - 1.0f));
        }

        b.makeCopyOf (a, true);
        leaving.processBlock (a, midi);
        reading.processBlock (b, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i))
                    << "block " << block << " of " << n << " samples, channel " << c << ", sample " << i;

        position += n;
    }

    // The comparison means something only if readings were left out.
    EXPECT_LT (leaving.readings * 3, reading.readings * 2);
}
