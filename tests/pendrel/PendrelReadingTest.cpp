/*
 * Counts how often a processor reads its parameters during one audio block. CountingPendrel adds a
 * counter to updateParameters, and readingsInABlock clears it, runs one block of noise and returns
 * the count. The first test walks one instance through a list of changes, so the order of the
 * steps matters. The second holds the modulation structure's lock on another thread while a block
 * runs. Both set the kit's global sample rate back to 44.1 kHz at the end.
 */
#include "framework/processor/CvParameter.h"
#include "gam/Domain.h"
#include "pendrel/PendrelAudioProcessor.h"
#include "tests/modulation/ModulationTestProduct.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
    using P = PendrelAudioProcessor;

    // Prepared at 48 kHz, the DSP kit's rate with it.
    class CountingPendrel : public PendrelAudioProcessor
    {
    public:
        CountingPendrel()
        {
            gam::Domain::setSampleRate (48000.0);
            setRateAndBufferSizeDetails (48000.0, 512);
            prepareToPlay (48000.0, 512);
        }

        // Counts first, then forwards, so the reading still takes effect and later blocks see a
        // settled state.
        void updateParameters() override
        {
            ++readings;
            PendrelAudioProcessor::updateParameters();
        }

        // Readings during one block of 512 samples of quiet noise.
        int readingsInABlock()
        {
            juce::AudioBuffer<float> block (2, 512);

            // Values lie within 0.05 of zero; the fixed seed of the generator gives the same noise
            // on each run.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, 0.1f * (random.nextFloat() - 0.5f));

            juce::MidiBuffer midi;
            // Cleared right before the block, so readings made while preparing or setting values
            // are not counted.
            readings = 0;
            processBlock (block, midi);
            return readings;
        }

        int readings = 0;
        juce::Random random { 3 };
    };
} // namespace

// A parameter reading runs after anything it could find changed, and is
// left out when nothing has: one block after each step, in order.
TEST (PendrelReadings, RunAfterEveryChangeTheyCouldSeeAndOnlyThen)
{
    CountingPendrel p;
    auto& manager = *ModulationManager::of (p);
    auto& feedback = *p.getCvParameter (P::feedbackIndex);

    // Uses up the readings that follow construction, or the first step, which expects none, would
    // see them.
    for (int i = 0; i < 4; ++i)
        p.readingsInABlock();

    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool reads;
    };

    // clang-format off
    const Step steps[] = {
        { "nothing", [] {}, false },
        { "the host sets the feedback", [&] { feedback.setValue (0.6f); }, true },
        { "the host sets the same feedback again", [&] { feedback.setValue (0.6f); }, false },
        { "the feedback's socket is switched off", [&] { feedback.getInputPin()->setSocketEnabled (false); }, true },
        { "it is switched off again", [&] { feedback.getInputPin()->setSocketEnabled (false); }, false },
        { "it is switched on", [&] { feedback.getInputPin()->setSocketEnabled (true); }, true },
        { "a macro is cabled into the feedback", [&] {
              // The macro and its cable stay for the later steps: the knob's move reaches the
              // feedback through them.
              rack::makeMacro (manager, 0, 0.3f);
              rack::cable (manager, rack::outputPin (manager, 0, 0), feedback.getInputPin()); }, true },
        { "nothing: the macro's sum stands", [] {}, false },
        { "the macro's knob moves", [&] { rack::knob (manager, 0, "AMP").setValue (0.5f); }, true },
        { "another instance moves the kit's rate", [] { gam::Domain::setSampleRate (96000.0); }, true },
        { "nothing at the new rate", [] {}, false },
        { "the instance is prepared again", [&] { p.prepareToPlay (48000.0, 512); }, true },
        { "nothing once more", [] {}, false },
    };
    // clang-format on

    for (const auto& step : steps)
    {
        // The steps share one instance: setting 0.6 a second time expects no reading because the
        // step before left 0.6 there.
        step.change();
        EXPECT_EQ (p.readingsInABlock() > 0, step.reads) << step.name;
    }

    gam::Domain::setSampleRate (44100.0);
}

// A reading that cannot take the modulation structure's lock (the message
// thread is changing the rack) pushes no automation slot to its controls;
// the next reading must, even though nothing has changed since.
TEST (PendrelReadings, APushHeldOffByTheStructureLockIsMadeAtTheNextReading)
{
    CountingPendrel p;
    auto& manager = *ModulationManager::of (p);
    p.readingsInABlock();

    std::atomic<bool> held { false }, release { false };
    std::thread messageThread (
        [&]
        {
            const juce::ScopedLock lock (manager.getStructureLock());
            held = true;

            // Spins with the lock held until the main thread has made its checks.
            while (! release)
                std::this_thread::yield();
        });

    while (! held)
        std::this_thread::yield();

    p.getModulationParameter (0)->setValue (0.3f);
    // The reading must run without waiting for the lock: the release comes after this block, so
    // waiting would hang the test.
    EXPECT_GT (p.readingsInABlock(), 0);
    EXPECT_NE (p.getModulationParameter (0)->lastPushedValue, 0.3f) << "pushed under a held lock";

    release = true;
    messageThread.join();

    EXPECT_GT (p.readingsInABlock(), 0) << "the push held off was left out";
    EXPECT_EQ (p.getModulationParameter (0)->lastPushedValue, 0.3f);
    EXPECT_EQ (p.readingsInABlock(), 0) << "nothing has changed since the push";

    gam::Domain::setSampleRate (44100.0);
}
