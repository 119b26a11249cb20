/*
 * Two VantorDSP engines get the same settings and the same seeded noise: one goes through the
 * per-sample functions, the other through the block functions, in place and cut into uneven
 * stretches. The per-sample engine runs first over the whole signal, and its outputs are what the
 * block engine's buffers are held against, followed by the gain, levels and other state both
 * engines end with. Settings that change on the way must reach both engines before the very same
 * sample, so the stretches are cut wherever a change is due. Each combination of case, channels
 * and detector source starts with two fresh engines, so no state leaks from one comparison into
 * the next.
 */
#include "KestrumRateFixture.h"

#include "kestrum/VantorDSP.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

// The block functions must give what the per-sample functions give: the block
// forms only skip work whose result cannot change. Both round the filtered
// detector to single precision, which the compiler may or may not carry out
// in the per-sample form, so results agree to float rounding.
namespace
{
    using KestrumBlockEngineTest = KestrumRateFixture;

    // A named group of settings, applied once to each engine before its first sample. Since apply
    // runs separately on the reference and on the block engine, it must do the same thing both
    // times and depend on nothing but the engine it is given.
    struct Setup
    {
        const char* name;
        std::function<void (VantorDSP&)> apply;
    };

    // Sets the threshold, ratio and knee and leaves every other setting alone. The cases call it
    // first and then override what they need, so a setThreshold placed before it would be lost.
    void compress (VantorDSP& dsp)
    {
        dsp.setThreshold (-24.0);
        dsp.setRatio (4.0);
        dsp.setKnee (6.0);
    }

    // clang-format off
    const Setup setups[] = {
        { "defaults", [] (VantorDSP& dsp) { dsp.setSidechainFilter (1000.0, 0.5); } },
        // As the processor wires a fresh engine: the limiter option is off.
        { "defaults without the limiter", [] (VantorDSP& dsp)
          {
              dsp.setSidechainFilter (1000.0, 0.5);
              dsp.setLimiterEnabled (false);
          } },
        { "below the threshold, without the limiter", [] (VantorDSP& dsp)
          {
              compress (dsp);
              // Replaces the -24 that compress has just set, so it has to come after that call.
              dsp.setThreshold (-2.0);
              dsp.setSidechainFilter (1000.0, 0.5);
              dsp.setLimiterEnabled (false);
          } },
        { "compressing", [] (VantorDSP& dsp) { compress (dsp); dsp.setSidechainFilter (1000.0, 0.5); } },
        // Once it has faded in, the filter stands while the detector goes
        // below the knee and back.
        { "high-pass filter, near the threshold, without the limiter", [] (VantorDSP& dsp)
          {
              compress (dsp);
              dsp.setThreshold (-8.0);
              dsp.setSidechainFilter (300.0, 0.7);
              dsp.setLimiterEnabled (false);
          } },
        { "expanding, peaks, goopy", [] (VantorDSP& dsp)
          {
              dsp.setThreshold (-12.0);
              dsp.setRatio (3.0);
              dsp.setExpand (true);
              dsp.setPeakDetection (true);
              dsp.setEnvelopeStyle (VantorDSP::goopyStyle);
          } },
        { "auto threshold and make-up", [] (VantorDSP& dsp)
          {
              compress (dsp);
              dsp.setAutoThreshold (true);
              dsp.setAutoGain (true);
          } },
        { "high-pass filter gliding in, lookahead", [] (VantorDSP& dsp)
          {
              compress (dsp);
              dsp.setSidechainFilter (400.0, 0.8);
              dsp.setLookahead (0.005);
          } },
        { "low-pass filter, colour, limiter, louder channel", [] (VantorDSP& dsp)
          {
              compress (dsp);
              dsp.setSidechainFilter (2000.0, 0.2);
              dsp.selectColourStage (VantorDSP::saturationStage);
              dsp.setColourTarget (0.7);
              dsp.setLimiterEnabled (true);
              dsp.setOutputGainTarget (2.0);
              dsp.setStereoCombine (VantorDSP::combineLouder);
          } },
        { "spectral mode, audition, wet gliding", [] (VantorDSP& dsp)
          {
              compress (dsp);
              dsp.setAnalysisMode (VantorDSP::brightnessMode);
              dsp.setAudition (true);
              dsp.setWetTarget (0.4);
          } },
    };
    // clang-format on

    bool isClose (double a, double b)
    {
        // The tolerance is absolute up to a magnitude of 1 and relative above it, scaled by b,
        // which is why the expected value goes second. For an expected 0.5 it is 0.000001, for an
        // expected -24 it is 0.000024. A NaN on either side compares false, so it counts as a
        // mismatch even when both engines give one.
        return std::abs (a - b) <= 1.0e-6 * std::max (1.0, std::abs (b));
    }

    // Every output sample (the right channel too in stereo) against the
    // sample-by-sample engine's, by same (actual, expected), then the gain
    // and the levels both engines end with.
    template <typename Same>
    void expectSameOutputAndLevels (const std::string& label, bool stereo, const std::vector<float>& bufL,
                                    const std::vector<float>& bufR, const std::vector<float>& expectedL,
                                    const std::vector<float>& expectedR, const std::vector<float>& gainDb,
                                    const VantorDSP& blocks, const VantorDSP& reference, Same same)
    {
        // Mismatches are counted and reported once, since an expectation per sample would flood
        // the log when an engine drifts. The index of the first one tells which stretch or setting
        // change to look at; it stays -1 when all samples agree.
        int mismatches = 0, firstMismatch = -1;

        for (size_t at = 0; at < expectedL.size(); ++at)
        {
            // In mono the right-hand buffers are not looked at: bufR still holds the untouched
            // input and expectedR its initial zeros, so comparing them would fail.
            if (! same (bufL[at], expectedL[at]) || (stereo && ! same (bufR[at], expectedR[at])))
            {
                firstMismatch = firstMismatch < 0 ? (int) at : firstMismatch;
                ++mismatches;
            }
        }

        EXPECT_EQ (mismatches, 0) << label << ", first at sample " << firstMismatch;
        // The block functions write a gain for each sample, and the last one belongs to the same
        // moment as the reference's current gain. The reference is narrowed to float first,
        // because gainDb holds floats. The vector must not be empty here.
        EXPECT_TRUE (isClose (gainDb.back(), (float) reference.getCurrentGainDb())) << label;
        EXPECT_TRUE (isClose (blocks.getDetectorLevelDb(), reference.getDetectorLevelDb())) << label;
        EXPECT_TRUE (isClose (blocks.getProcessedLevelDb(), reference.getProcessedLevelDb())) << label;
        EXPECT_TRUE (isClose (blocks.getAutoThresholdFollower(), reference.getAutoThresholdFollower())) << label;
    }

    // Uniform noise between -amplitude and amplitude. The generator is seeded explicitly, so a
    // repeated run hears the same samples and a reported mismatch can be found again.
    std::vector<float> noise (int length, unsigned seed, float amplitude)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
        std::vector<float> samples ((size_t) length);

        for (auto& s : samples)
            s = uniform (generator);

        return samples;
    }
} // namespace

TEST_F (KestrumBlockEngineTest, BlocksMatchSampleBySampleProcessing)
{
    // A little silence first: the fades an engine starts with end in it,
    // so that afterwards meters that see the same samples stand alike.
    constexpr int lead = 1000, length = lead + 9000;
    // Puts the silence in front of the noise. The callers ask for length - lead samples of noise,
    // so the result is exactly length long, which the loops below rely on when they index up to
    // length.
    auto leadIn = [] (std::vector<float> samples)
    {
        samples.insert (samples.begin(), (size_t) lead, 0.0f);
        return samples;
    };
    // Each of the four signals has its own seed and amplitude, so swapped channels, or a detector
    // fed from the wrong source, would show up as different output.
    const auto inL = leadIn (noise (length - lead, 1, 0.8f)), inR = leadIn (noise (length - lead, 2, 0.5f));
    const auto scL = leadIn (noise (length - lead, 3, 0.3f)), scR = leadIn (noise (length - lead, 4, 0.6f));
    // The uneven lengths make stretch boundaries fall at ever different places in the signal. One
    // round covers 438 samples, so 22 rounds reach 9636, then 1, 37 and 100 follow, and the last
    // stretch is cut from 300 to the 226 samples left. The silence ends at sample 1000, inside the
    // 100-sample stretch that starts at 914, so a block also has to cope with noise setting in
    // midway.
    const int stretches[] = { 1, 37, 100, 300 };

    // The detector hears the sidechain, or (as the processor hands it over
    // when it listens to the input) the very channels of the input.
    for (const auto& setup : setups)
    {
        for (const auto& [stereo, detectorIsInput] : { std::pair { true, false }, std::pair { false, false },
                                                       std::pair { true, true }, std::pair { false, true } })
        {
            VantorDSP reference, blocks;
            const auto& detectorL = detectorIsInput ? inL : scL;
            const auto& detectorR = detectorIsInput ? inR : scR;
            setup.apply (reference);
            setup.apply (blocks);

            // Both start as zeros; the mono path fills only the left one.
            std::vector<float> expectedL (length), expectedR (length);

            for (int i = 0; i < length; ++i)
            {
                if (stereo)
                {
                    const auto out = reference.processStereoSample ({ inL[(size_t) i], inR[(size_t) i] },
                                                                    { detectorL[(size_t) i], detectorR[(size_t) i] });
                    expectedL[(size_t) i] = (float) out.left;
                    expectedR[(size_t) i] = (float) out.right;
                }
                else
                {
                    // The reference always reads the original inL and detectorL, which stay const.
                    // Only the block engine works on copies that it overwrites.
                    expectedL[(size_t) i] = (float) reference.processSample (inL[(size_t) i], detectorL[(size_t) i]);
                }
            }

            // In place, as a host's buffer is: outputs over the main inputs.
            auto bufL = inL, bufR = inR;
            std::vector<float> gainDb (length);

            for (int start = 0, turn = 0; start < length; ++turn)
            {
                const auto n = std::min (stretches[turn % 4], length - start);
                // Earlier stretches have written only below this index, so from here on the
                // buffers still hold the unprocessed input. When the detector shares them, the
                // block function must take each detector value before its own output lands on it.
                const auto at = (size_t) start;

                // In place, the detector reading the same buffer when it hears the input.
                const auto* dL = detectorIsInput ? &bufL[at] : &scL[at];
                const auto* dR = detectorIsInput ? &bufR[at] : &scR[at];

                if (stereo)
                    blocks.processStereoBlock (&bufL[at], &bufR[at], dL, dR, &bufL[at], &bufR[at], &gainDb[at], n);
                else
                    blocks.processMonoBlock (&bufL[at], dL, &bufL[at], &gainDb[at], n);

                start += n;
            }

            const auto label = std::string (setup.name) + (stereo ? ", stereo" : ", mono")
                               + (detectorIsInput ? ", detector on the input" : "");
            // A sample that is wrong in both channels counts once, because the two checks are
            // joined before they are added.
            int mismatches = 0;

            for (int i = 0; i < length; ++i)
                mismatches += ! isClose (bufL[(size_t) i], expectedL[(size_t) i])
                              || (stereo && ! isClose (bufR[(size_t) i], expectedR[(size_t) i]));

            EXPECT_EQ (mismatches, 0) << label;
            EXPECT_TRUE (isClose (gainDb.back(), (float) reference.getCurrentGainDb())) << label;
            EXPECT_TRUE (isClose (blocks.getDetectorLevelDb(), reference.getDetectorLevelDb())) << label;
            // Mono feeds only the first channel, so only that channel's meters are compared.
            for (int channel = 0; channel < (stereo ? 2 : 1); ++channel)
            {
                EXPECT_TRUE (
                    isClose (blocks.getInputMeter (channel).getLevel(), reference.getInputMeter (channel).getLevel()))
                    << label << ", input meter " << channel;
                EXPECT_TRUE (
                    isClose (blocks.getOutputMeter (channel).getLevel(), reference.getOutputMeter (channel).getLevel()))
                    << label << ", output meter " << channel;
            }

            EXPECT_TRUE (isClose (blocks.getProcessedLevelDb(), reference.getProcessedLevelDb())) << label;
        }
    }
}

// Digital silence that finds every state at rest takes a shortcut through the
// block forms; what comes out, and every state the sound depends on later,
// must be what the whole way gives: noise, long silence (with settings
// changed in it), then noise again. Where the whole way gives exact zeros
// the shortcut must too, sign included.
TEST_F (KestrumBlockEngineTest, SilenceAfterSignalMatchesSampleBySampleProcessing)
{
    // Noise fills samples 0 to 11999 and 108000 to 119999, with 96000 samples of silence after
    // each burst. The second burst is what reveals state that was left wrong in the first silence,
    // even if the silent output itself agreed.
    constexpr int burst = 12000, rest = 96000, length = 2 * burst + 2 * rest;
    std::vector<float> inL (length, 0.0f), inR (length, 0.0f);

    // The start index also goes into the seeds (5 and 6, then 108005 and 108006), so the second
    // burst is not a repeat of the first.
    for (const auto start : { 0, burst + rest })
    {
        const auto l = noise (burst, (unsigned) start + 5, 0.7f), r = noise (burst, (unsigned) start + 6, 0.4f);
        std::copy (l.begin(), l.end(), inL.begin() + start);
        std::copy (r.begin(), r.end(), inR.begin() + start);
    }

    // Here apply runs before the first sample and inSilence once, at changeAt. An empty inSilence
    // means the settings stay as they were throughout.
    struct Case
    {
        const char* name;
        std::function<void (VantorDSP&)> apply, inSilence;
    };

    // clang-format off
    const Case cases[] = {
        { "defaults", [] (VantorDSP&) {}, [] (VantorDSP&) {} },
        { "defaults without the limiter", [] (VantorDSP& dsp) { dsp.setLimiterEnabled (false); }, [] (VantorDSP&) {} },
        { "compressing, limiter, louder channel", [] (VantorDSP& dsp)
          {
              compress (dsp);
              dsp.setLimiterEnabled (true);
              dsp.setStereoCombine (VantorDSP::combineLouder);
          },
          [] (VantorDSP& dsp) { dsp.setThreshold (-40.0); } },
        { "expanding", [] (VantorDSP& dsp) { dsp.setThreshold (-20.0); dsp.setRatio (2.0); dsp.setExpand (true); },
          [] (VantorDSP&) {} },
        // The line keeps writing through the silence: a lookahead taken up
        // later reads it.
        { "lookahead taken up in the silence", [] (VantorDSP&) {},
          [] (VantorDSP& dsp) { dsp.setLookahead (0.1); } },
        { "filter, wet and colour changed in the silence", [] (VantorDSP& dsp) { dsp.setSidechainFilter (400.0, 0.8); },
          [] (VantorDSP& dsp)
          {
              // All of these change while the signal is silent, so whatever glides or fades they
              // start must advance through the silence just as they do sample by sample; otherwise
              // the second burst would begin from a different state.
              dsp.setSidechainFilter (2000.0, 0.2);
              dsp.setWetTarget (0.5);
              dsp.selectColourStage (VantorDSP::saturationStage);
              dsp.setColourTarget (0.6);
          } },
    };
    // clang-format on

    const int stretches[] = { 128, 37, 512, 1 };
    // Sample 60000, the middle of the first silence: 48000 silent samples lie before it for the
    // states to come to rest, and 48000 after it before the noise returns.
    const auto changeAt = burst + rest / 2;

    for (const auto& c : cases)
    {
        for (const bool stereo : { true, false })
        {
            VantorDSP reference, blocks;
            c.apply (reference);
            c.apply (blocks);
            std::vector<float> expectedL (length), expectedR (length);

            for (int i = 0; i < length; ++i)
            {
                // The change is made before sample changeAt is processed, so that sample is the
                // first to feel it. The block engine has to follow the same order.
                if (i == changeAt)
                    c.inSilence (reference);

                const auto at = (size_t) i;

                if (stereo)
                {
                    const auto out = reference.processStereoSample ({ inL[at], inR[at] }, { inL[at], inR[at] });
                    expectedL[at] = (float) out.left;
                    expectedR[at] = (float) out.right;
                }
                else
                {
                    expectedL[at] = (float) reference.processSample (inL[at], inL[at]);
                }
            }

            auto bufL = inL, bufR = inR;
            // Copies of the input rather than the buffers themselves: the block functions
            // overwrite bufL and bufR, while the detector here reads memory that stays unchanged.
            // The sharing of one buffer is covered by the detector-on-the-input combinations of
            // the other tests.
            const auto detectorL = inL, detectorR = inR;
            std::vector<float> gainDb (length);

            for (int start = 0, turn = 0; start < length; ++turn)
            {
                // An exact comparison, which works only because a stretch that would run past
                // changeAt is cut to end there.
                if (start == changeAt)
                    c.inSilence (blocks);

                auto n = std::min (stretches[turn % 4], length - start);

                // With these lengths the stretch that starts at 59829 would be 512 long and end at
                // 60341. Cut to 171, it ends at 60000, so the next turn begins exactly on the
                // change. Without the cut, start would step over changeAt and the block engine
                // would never get its new settings.
                if (start < changeAt && start + n > changeAt)
                    n = changeAt - start;

                const auto at = (size_t) start;

                if (stereo)
                    blocks.processStereoBlock (&bufL[at], &bufR[at], &detectorL[at], &detectorR[at], &bufL[at],
                                               &bufR[at], &gainDb[at], n);
                else
                    blocks.processMonoBlock (&bufL[at], &detectorL[at], &bufL[at], &gainDb[at], n);

                start += n;
            }

            const auto label = std::string (c.name) + (stereo ? ", stereo" : ", mono");
            // Stricter than isClose where the reference gives zero. A leftover of 0.0000001 would
            // pass the tolerance but fails here, and so does -0.0 where +0.0 is expected: the two
            // compare equal, hence the separate look at the sign bit. Other values need only be
            // close.
            auto sameAs = [] (float actual, float expected)
            {
                return expected == 0.0f ? std::signbit (actual) == std::signbit (expected) && actual == 0.0f
                                        : isClose (actual, expected);
            };
            expectSameOutputAndLevels (label, stereo, bufL, bufR, expectedL, expectedR, gainDb, blocks, reference,
                                       sameAs);
        }
    }
}

// The stretch forms have ways of their own for a colour filter that stands
// (Low-Pass, High-Pass), for the limiter, and for the gains of a spectral
// mode worked out ahead of the samples; each leaves them as soon as anything
// moves. The settings are read every 100 samples, as the processor reads its
// parameters, and change on the way: the colour gliding, another stage
// fading in, the limiter drawing the gain down hard and letting go, an
// automatic threshold.
TEST_F (KestrumBlockEngineTest, StandingStagesAndLimiterMatchSampleBySampleProcessing)
{
    constexpr int readingInterval = 100;

    struct Case
    {
        const char* name;
        // The settings of a reading at a sample.
        std::function<void (VantorDSP&, int)> read;
    };

    // Builds the function a case calls at each reading. Stage and amount are functions of the
    // sample index, so they can change over time, while the remaining settings are simply given
    // again with the same values, as repeated parameter readings would do.
    auto reading = [] (int mode, std::function<int (int)> stage, std::function<double (int)> amount,
                       std::function<void (VantorDSP&, int)> more = {})
    {
        // Captures by value, because the returned function outlives the parameters of reading.
        return [=] (VantorDSP& dsp, int sample)
        {
            compress (dsp);
            dsp.setSidechainFilter (300.0, 0.8);
            dsp.setAnalysisMode (mode);
            dsp.selectColourStage (stage (sample));
            dsp.setColourTarget (amount (sample));
            dsp.setLimiterEnabled (true);

            // Runs last, so it can override the settings above. Cases that leave it out pass an
            // empty function, which must not be called.
            if (more)
                more (dsp, sample);
        };
    };

    // A step in time: before for samples below the given one, after from there on. With 0 as the
    // sample the first value is never used, so from (0, 0.0, 0.5) is a constant 0.5, while from
    // (5000, 0.5, 0.2) gives 0.5 at the reading of sample 4900 and 0.2 at 5000. Steps should sit
    // on multiples of readingInterval, or they take effect only at the next reading.
    auto from = [] (int sample, auto before, auto after)
    { return [=] (int s) { return s < sample ? before : after; }; };

    // clang-format off
    const Case cases[] = {
        { "Low-Pass colour, Amplitude",
          reading (VantorDSP::amplitudeMode, from (0, 0, VantorDSP::lowPassStage), from (0, 0.0, 0.5)) },
        { "High-Pass colour, Noisiness",
          reading (VantorDSP::noisinessMode, from (0, 0, VantorDSP::highPassStage), from (0, 0.0, 0.7)) },
        { "Low-Pass colour gliding to a new amount, Brightness",
          reading (VantorDSP::brightnessMode, from (0, 0, VantorDSP::lowPassStage), from (5000, 0.5, 0.2)) },
        { "Low-Pass, then High-Pass, then Auto LP fading in, Darkness",
          reading (VantorDSP::darknessMode,
                   [] (int s) { return s < 4000 ? VantorDSP::lowPassStage
                                                : s < 8000 ? VantorDSP::highPassStage : VantorDSP::autoLowPassStage; },
                   from (0, 0.0, 0.5)) },
        { "limiter drawing the gain down, then letting go",
          reading (VantorDSP::brightnessMode, from (0, 0, VantorDSP::lowPassStage), from (0, 0.0, 0.5),
                   [] (VantorDSP& dsp, int s) { dsp.setOutputGainTarget (s < 2000 ? 1.0 : s < 7000 ? 8.0 : 0.25); }) },
        { "no colour, Tonalness, then an automatic threshold",
          reading (VantorDSP::tonalnessMode, from (0, 0, VantorDSP::lowPassStage), from (0, 0.0, 0.0),
                   [] (VantorDSP& dsp, int s) { dsp.setAutoThreshold (s >= 6000); }) },
    };
    // clang-format on

    constexpr int lead = 1000, length = lead + 11000;
    auto leadIn = [] (std::vector<float> samples)
    {
        samples.insert (samples.begin(), (size_t) lead, 0.0f);
        return samples;
    };
    const auto inL = leadIn (noise (length - lead, 11, 0.8f)), inR = leadIn (noise (length - lead, 12, 0.5f));
    const auto scL = leadIn (noise (length - lead, 13, 0.7f)), scR = leadIn (noise (length - lead, 14, 0.6f));
    // One round is 200 samples: a stretch filling a whole reading interval, then 1, 64 and 35 that
    // share the next one. Both whole intervals and fragments of them are therefore processed.
    const int stretches[] = { 100, 1, 64, 35 };

    for (const auto& c : cases)
    {
        for (const bool stereo : { true, false })
        {
            VantorDSP reference, blocks;
            std::vector<float> expectedL (length), expectedR (length);

            for (int i = 0; i < length; ++i)
            {
                // The first reading comes at sample 0, so the engine has its settings before it
                // processes anything.
                if (i % readingInterval == 0)
                    c.read (reference, i);

                const auto at = (size_t) i;

                if (stereo)
                {
                    const auto out = reference.processStereoSample ({ inL[at], inR[at] }, { scL[at], scR[at] });
                    expectedL[at] = (float) out.left;
                    expectedR[at] = (float) out.right;
                }
                else
                {
                    expectedL[at] = (float) reference.processSample (inL[at], scL[at]);
                }
            }

            auto bufL = inL, bufR = inR;
            std::vector<float> gainDb (length);

            for (int start = 0, turn = 0; start < length; ++turn)
            {
                // Readings are recognised only at the start of a stretch, so no stretch may reach
                // across a multiple of readingInterval.
                if (start % readingInterval == 0)
                    c.read (blocks, start);

                // The distance to the next reading, from 1 to 100: at 165 it is 35, and at 200 it
                // is the full 100. The lengths above already end on the readings, so this limit
                // keeps the two engines in step if they are ever changed.
                const auto toReading = readingInterval - start % readingInterval;
                const auto n = std::min ({ stretches[turn % 4], toReading, length - start });
                const auto at = (size_t) start;

                if (stereo)
                    blocks.processStereoBlock (&bufL[at], &bufR[at], &scL[at], &scR[at], &bufL[at], &bufR[at],
                                               &gainDb[at], n);
                else
                    blocks.processMonoBlock (&bufL[at], &scL[at], &bufL[at], &gainDb[at], n);

                start += n;
            }

            const auto label = std::string (c.name) + (stereo ? ", stereo" : ", mono");
            // Plain closeness is enough in this test; the sign of a zero is not compared.
            expectSameOutputAndLevels (label, stereo, bufL, bufR, expectedL, expectedR, gainDb, blocks, reference,
                                       [] (float actual, float expected) { return isClose (actual, expected); });
        }
    }
}

// A modulation rack moves the knobs at every reading: the output gain, the
// make-up (AGC switched) and the mix glide on every sample, while the
// detector stays below the knee or the threshold sweeps across it. Stretches
// below the knee take a short way while those glide, which must step them as
// the whole way does and hand over to it, the smoothers where it would have
// left them, as soon as the detector reaches the knee.
TEST_F (KestrumBlockEngineTest, GlidingGainsBelowTheKneeMatchSampleBySampleProcessing)
{
    constexpr int readingInterval = 100, lead = 1000, length = lead + 16000;

    // A knob swept as an LFO sweeps it, one value per reading.
    auto swept = [] (int sample, double centre, double depth, double period)
    { return centre + depth * std::sin (juce::MathConstants<double>::twoPi * sample / period); };

    struct Case
    {
        const char* name;
        std::function<void (VantorDSP&, int)> read;
    };

    // clang-format off
    const Case cases[] = {
        { "output gain and mix gliding, far below the threshold", [=] (VantorDSP& dsp, int s)
          {
              // Noise of at most 0.4 in amplitude peaks near -8 dB, well under a threshold of 0.
              dsp.setThreshold (0.0);
              dsp.setRatio (4.0);
              // The target moves between 0.4 and 1.6. It goes from 1.0 at sample 0 to about 1.12
              // at the next reading, so each reading gives the gain a new value to glide to.
              dsp.setOutputGainTarget (swept (s, 1.0, 0.6, 3100.0));
              dsp.setWetTarget (swept (s, 0.6, 0.4, 2300.0));
          } },
        { "threshold sweeping across the knee, gains gliding", [=] (VantorDSP& dsp, int s)
          {
              compress (dsp);
              // Sweeps from -32 to 0 and back every 4000 samples, highest at sample 1000 and
              // lowest at 3000, so the detector crosses the knee in both directions several times
              // within the signal.
              dsp.setThreshold (swept (s, -16.0, 16.0, 4000.0));
              dsp.setOutputGainTarget (swept (s, 1.2, 0.8, 2900.0));
              dsp.setWetTarget (swept (s, 0.8, 0.2, 1700.0));
          } },
        { "make-up gliding as AGC switches, peaks switching", [=] (VantorDSP& dsp, int s)
          {
              compress (dsp);
              dsp.setThreshold (swept (s, -12.0, 12.0, 5000.0));
              // Integer division makes square waves of the sample index: AGC is on from 1500 to
              // 2999 and off again from 3000, peak detection is on from 2500 to 4999. The
              // differing periods give all four combinations, and at 7500 both switch on at the
              // same reading.
              dsp.setAutoGain (s / 1500 % 2 == 1);
              dsp.setPeakDetection (s / 2500 % 2 == 1);
          } },
        { "only the output gain gliding, louder channel", [=] (VantorDSP& dsp, int s)
          {
              dsp.setThreshold (-3.0);
              dsp.setRatio (2.0);
              dsp.setStereoCombine (VantorDSP::combineLouder);
              // After sample 6000 the target stands still, so this case also covers a glide that
              // ends and the steady gain after it.
              dsp.setOutputGainTarget (s < 6000 ? swept (s, 1.0, 0.5, 1000.0) : 0.5);
          } },
    };
    // clang-format on

    auto leadIn = [] (std::vector<float> samples)
    {
        samples.insert (samples.begin(), (size_t) lead, 0.0f);
        return samples;
    };
    // Quieter than in the other tests, so that the detector spends time below the knee, where the
    // short way applies.
    const auto inL = leadIn (noise (length - lead, 21, 0.3f)), inR = leadIn (noise (length - lead, 22, 0.2f));
    const auto scL = leadIn (noise (length - lead, 23, 0.4f)), scR = leadIn (noise (length - lead, 24, 0.1f));
    const int stretches[] = { 100, 1, 64, 35 };

    for (const auto& c : cases)
    {
        for (const auto& [stereo, detectorIsInput] : { std::pair { true, true }, std::pair { false, true },
                                                       std::pair { true, false }, std::pair { false, false } })
        {
            VantorDSP reference, blocks;
            const auto& detectorL = detectorIsInput ? inL : scL;
            const auto& detectorR = detectorIsInput ? inR : scR;

            // Set once before the signal starts, as the readings of these cases touch neither the
            // filter nor the limiter. Both engines must get them, or they would differ from the
            // first sample.
            for (auto* dsp : { &reference, &blocks })
            {
                dsp->setSidechainFilter (1000.0, 0.5);
                dsp->setLimiterEnabled (false);
            }

            std::vector<float> expectedL (length), expectedR (length);

            for (int i = 0; i < length; ++i)
            {
                if (i % readingInterval == 0)
                    c.read (reference, i);

                const auto at = (size_t) i;

                if (stereo)
                {
                    const auto out =
                        reference.processStereoSample ({ inL[at], inR[at] }, { detectorL[at], detectorR[at] });
                    expectedL[at] = (float) out.left;
                    expectedR[at] = (float) out.right;
                }
                else
                {
                    expectedL[at] = (float) reference.processSample (inL[at], detectorL[at]);
                }
            }

            auto bufL = inL, bufR = inR;
            std::vector<float> gainDb (length);

            for (int start = 0, turn = 0; start < length; ++turn)
            {
                if (start % readingInterval == 0)
                    c.read (blocks, start);

                const auto toReading = readingInterval - start % readingInterval;
                const auto n = std::min ({ stretches[turn % 4], toReading, length - start });
                const auto at = (size_t) start;
                // When the detector hears the input it gets the buffer that is being overwritten,
                // so the short way too must read a detector sample before writing the output in
                // its place.
                const auto* dL = detectorIsInput ? &bufL[at] : &scL[at];
                const auto* dR = detectorIsInput ? &bufR[at] : &scR[at];

                if (stereo)
                    blocks.processStereoBlock (&bufL[at], &bufR[at], dL, dR, &bufL[at], &bufR[at], &gainDb[at], n);
                else
                    blocks.processMonoBlock (&bufL[at], dL, &bufL[at], &gainDb[at], n);

                start += n;
            }

            const auto label = std::string (c.name) + (stereo ? ", stereo" : ", mono")
                               + (detectorIsInput ? ", detector on the input" : "");
            expectSameOutputAndLevels (label, stereo, bufL, bufR, expectedL, expectedR, gainDb, blocks, reference,
                                       [] (float actual, float expected) { return isClose (actual, expected); });
            // The make-up and mix are compared directly as well, since a smoother left slightly
            // off its place might not yet show in the output but would in what follows.
            EXPECT_TRUE (isClose (blocks.getMakeupAmount(), reference.getMakeupAmount())) << label;
            EXPECT_TRUE (isClose (blocks.getWetAmount(), reference.getWetAmount())) << label;

            for (int channel = 0; channel < (stereo ? 2 : 1); ++channel)
                EXPECT_TRUE (
                    isClose (blocks.getOutputMeter (channel).getLevel(), reference.getOutputMeter (channel).getLevel()))
                    << label << ", output meter " << channel;
        }
    }
}
