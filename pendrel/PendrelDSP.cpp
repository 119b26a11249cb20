#include "pendrel/PendrelDSP.h"

#include "framework/dsp/CvBiquadLanes.h"
#include "pendrel/PendrelDelayTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
    constexpr int numTaps = 2;
    constexpr double clearSegmentSeconds = 0.01;
    constexpr int clearHoldStage = 1;
}

PendrelDSP::PendrelDSP (PendrelTapWindows& windows)
    : clearTimer (clearSegmentSeconds, clearSegmentSeconds, clearSegmentSeconds, 1.0f, 1.0f, 0.0f),
      jitterClock (440.0f, 0.0),
      line (maxDelaySeconds, numTaps, gam::Delay::Interpolation::linear),
      filter (gam::Biquad::lowPass),
      tapCrossfader (windows),
      outputGain (1.0, 0.01),
      shaper (PendrelShaper::softClip)
{
    // Rise, hold, fall: a request is served while the timer holds. Released at
    // once, so a new channel's timer has run out about 20 ms in.
    clearTimer.setSustainPoint (clearHoldStage);
    clearTimer.release();

    shortestTapOffset = line.getLine().getPhaseForSeconds (PendrelDelayTimes::minimumSeconds);
}

void PendrelDSP::prepare()
{
    line.prepare();
    shortestTapOffset = line.getLine().getPhaseForSeconds (PendrelDelayTimes::minimumSeconds);
    restartClearTimer();
}

void PendrelDSP::restartClearTimer() noexcept
{
    // A segment takes its length from the shared rate when it starts, and a
    // channel is often built while another instance has set that rate to its
    // own: the running segment starts again at the rate of this preparation.
    if (clearTimer.isDone())
        return;

    const auto wasReleased = clearTimer.isReleased();
    clearTimer.reset();

    if (wasReleased)
        clearTimer.release();
}

float PendrelDSP::processSample (float x) noexcept
{
    const auto cutoffHz = filter.cutoff.getNextValue();
    return processSampleWith (x, cutoffHz, outputGain.getNextValue());
}

float PendrelDSP::processSampleWith (float x, double cutoffHz, double gain) noexcept
{
    updateDelayTime();

    // At rest (no request, timer released and run out) the clear timer has
    // nothing to do and stands still.
    if (clearRequested || ! clearTimer.isReleased())
        serviceClearRequest();

    if (! clearTimer.isDone())
        clearTimer.next();

    line.write (shaper.process (x + feedback * lastOutput));

    const auto tap1 = line.readTap (1);
    const auto tap0 = line.readTap (0);
    const auto mixed = tapCrossfader.process (tap0, tap1);

    filter.filterLeft.setFrequency (cutoffHz);
    const auto filtered = (float) filter.filterLeft.processAsSet ((double) mixed);
    const auto y = filter.fade.mix (mixed, filtered);
    lastOutput = y;

    return shaper.process ((float) ((double) y * gain));
}

bool PendrelDSP::movesEverySample() const noexcept
{
    // The clear timer runs for about 30 ms after a request, the filter's
    // on/off fade only in the channel's first 10 ms.
    return clearRequested || ! clearTimer.isReleased() || ! clearTimer.isDone() || ! filter.fade.isFinished();
}

int PendrelDSP::gatherLanes (PendrelSmootherRun::Lane* lanes, PendrelDSP* const* channels,
                             SteppedSettings* const* settings, int numChannels,
                             const PendrelSmootherRun::Lane* ownerLanes, int numOwnerLanes) noexcept
{
    // Each channel's gain, then its cut-off; the owner's lanes last.
    int numLanes = 0;

    for (int c = 0; c < numChannels; ++c)
    {
        lanes[numLanes++] = { &channels[c]->outputGain, settings[c]->gains, true };
        lanes[numLanes++] = { &channels[c]->filter.cutoff, settings[c]->cutoffs, true };
    }

    for (int i = 0; i < numOwnerLanes; ++i)
        lanes[numLanes++] = ownerLanes[i];

    return numLanes;
}

void PendrelDSP::stepSettings (PendrelDSP* const* channels, SteppedSettings* const* settings, int numChannels,
                               PendrelSmootherRun::Lane* ownerLanes, int numOwnerLanes, int numSamples) noexcept
{
    PendrelSmootherRun::Lane lanes[PendrelSmootherRun::maxLanes];
    const auto numLanes = gatherLanes (lanes, channels, settings, numChannels, ownerLanes, numOwnerLanes);

    PendrelSmootherRun::advanceSideBySide (lanes, numLanes, numSamples);
    takeStands (lanes, settings, numChannels, ownerLanes, numOwnerLanes, numSamples);
}

void PendrelDSP::stepSettings (PendrelDSP* const* channels, SteppedSettings* const* settings, int numChannels,
                               PendrelSmootherRun::Lane* ownerLanes, int numOwnerLanes, int numSamples,
                               LateSettings& late) noexcept
{
    PendrelSmootherRun::Lane lanes[PendrelSmootherRun::maxLanes];
    const auto numLanes = gatherLanes (lanes, channels, settings, numChannels, ownerLanes, numOwnerLanes);

    PendrelSmootherRun::beginSideBySide (lanes, numLanes, numSamples, late.glide);

    for (int c = 0; c < numChannels; ++c)
        if (! lanes[2 * c + 1].stands)
            late.glide.finish();

    takeStands (lanes, settings, numChannels, ownerLanes, numOwnerLanes, numSamples);
}

void PendrelDSP::LateSettings::finish() noexcept
{
    glide.finish();

    if (auto* const call = whenStepped)
    {
        whenStepped = nullptr;
        call (context);
    }
}

void PendrelDSP::takeStands (const PendrelSmootherRun::Lane* lanes, SteppedSettings* const* settings, int numChannels,
                             PendrelSmootherRun::Lane* ownerLanes, int numOwnerLanes, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        settings[c]->numSamples = numSamples;
        settings[c]->gainStands = lanes[2 * c].stands;
        settings[c]->cutoffStands = lanes[2 * c + 1].stands;
    }

    for (int i = 0; i < numOwnerLanes; ++i)
        ownerLanes[i].stands = lanes[2 * numChannels + i].stands;
}

void PendrelDSP::processBlock (const float* input, float* output, int numSamples) noexcept
{
    PendrelDSP* const channels[] = { this };
    SteppedSettings settings;
    SteppedSettings* const allSettings[] = { &settings };

    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (numSamples - done, maxRunLength);
        stepSettings (channels, allSettings, 1, nullptr, 0, n);
        processBlock (input + done, output + done, settings);
        done += n;
    }
}

void PendrelDSP::processStereoBlock (PendrelDSP& left, const float* leftInput, float* leftOutput, PendrelDSP& right,
                                     const float* rightInput, float* rightOutput, int numSamples) noexcept
{
    PendrelDSP* const channels[] = { &left, &right };
    SteppedSettings leftSettings, rightSettings;
    SteppedSettings* const settings[] = { &leftSettings, &rightSettings };

    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (numSamples - done, maxRunLength);
        stepSettings (channels, settings, 2, nullptr, 0, n);
        processStereoBlock (left, leftInput + done, leftOutput + done, leftSettings, right, rightInput + done,
                            rightOutput + done, rightSettings);
        done += n;
    }
}

namespace
{
    double getStepped (const double* values, bool stand, int k) noexcept
    {
        return values[stand ? 0 : k];
    }
}

void PendrelDSP::processBlock (const float* input, float* output, const SteppedSettings& settings) noexcept
{
    const auto numSamples = settings.numSamples;

    for (int done = 0; done < numSamples;)
    {
        if (movesEverySample())
        {
            output[done] = processSampleWith (input[done], getStepped (settings.cutoffs, settings.cutoffStands, done),
                                              getStepped (settings.gains, settings.gainStands, done));
            ++done;
            continue;
        }

        Run run;
        beginRun (run, numSamples - done, settings, done);
        processRunAlone (run, input + done, output + done);
        done += run.numSamples;
    }
}

void PendrelDSP::processStereoBlock (PendrelDSP& left, const float* leftInput, float* leftOutput,
                                     const SteppedSettings& leftSettings, PendrelDSP& right, const float* rightInput,
                                     float* rightOutput, const SteppedSettings& rightSettings) noexcept
{
    const auto numSamples = leftSettings.numSamples;

    for (int done = 0; done < numSamples;)
    {
        if (left.movesEverySample() || right.movesEverySample())
        {
            leftOutput[done] = left.processSampleWith (
                leftInput[done], getStepped (leftSettings.cutoffs, leftSettings.cutoffStands, done),
                getStepped (leftSettings.gains, leftSettings.gainStands, done));
            rightOutput[done] = right.processSampleWith (
                rightInput[done], getStepped (rightSettings.cutoffs, rightSettings.cutoffStands, done),
                getStepped (rightSettings.gains, rightSettings.gainStands, done));
            ++done;
            continue;
        }

        Run leftRun, rightRun;
        const auto n = numSamples - done;
        left.beginRun (leftRun, n, leftSettings, done);
        right.beginRun (rightRun, n, rightSettings, done);

        if (leftRun.way == Run::Way::inStages && rightRun.way == Run::Way::inStages)
        {
            PendrelDSP* const channels[] = { &left, &right };
            Run* const runs[] = { &leftRun, &rightRun };

            left.readTaps (leftRun);
            right.readTaps (rightRun);
            PendrelSmootherRun::Glide noGlide;
            runLoopFilters<2> (channels, runs, noGlide);
            left.endRun (leftRun, leftInput + done, leftOutput + done);
            right.endRun (rightRun, rightInput + done, rightOutput + done);
        }
        else
        {
            left.processRunAlone (leftRun, leftInput + done, leftOutput + done);
            right.processRunAlone (rightRun, rightInput + done, rightOutput + done);
        }

        done += n;
    }
}

void PendrelDSP::processStereoBlock (PendrelDSP& left, const float* leftInput, float* leftOutput,
                                     const SteppedSettings& leftSettings, PendrelDSP& right, const float* rightInput,
                                     float* rightOutput, const SteppedSettings& rightSettings,
                                     LateSettings& late) noexcept
{
    const auto numSamples = leftSettings.numSamples;

    // Only a stretch that goes as one run in stages for both channels has a
    // loop to take the glide on; any other finishes it first.
    if (late.glide.isDone() || numSamples <= 0 || left.movesEverySample() || right.movesEverySample())
    {
        late.finish();
        processStereoBlock (left, leftInput, leftOutput, leftSettings, right, rightInput, rightOutput, rightSettings);
        return;
    }

    Run leftRun, rightRun;
    left.beginRun (leftRun, numSamples, leftSettings, 0);
    right.beginRun (rightRun, numSamples, rightSettings, 0);

    if (leftRun.way == Run::Way::inStages && rightRun.way == Run::Way::inStages)
    {
        PendrelDSP* const channels[] = { &left, &right };
        Run* const runs[] = { &leftRun, &rightRun };

        left.readTaps (leftRun);
        right.readTaps (rightRun);
        runLoopFilters<2> (channels, runs, late.glide);
        late.finish();
        left.endRun (leftRun, leftInput, leftOutput);
        right.endRun (rightRun, rightInput, rightOutput);
    }
    else
    {
        late.finish();
        left.processRunAlone (leftRun, leftInput, leftOutput);
        right.processRunAlone (rightRun, rightInput, rightOutput);
    }
}

void PendrelDSP::beginRun (Run& run, int numSamples, const SteppedSettings& settings, int offset) noexcept
{
    // The run starts offset steps into the settings; values that glided
    // before it may stand still from its start on, which a run of its own
    // would have seen.
    const auto standsFromStart = [numSamples] (const double* values)
    { return numSamples <= 1 || values[1] == values[0]; };

    run.numSamples = numSamples;
    updateTimeInputs();
    run.gains = settings.gains + (settings.gainStands ? 0 : offset);
    run.gainStands = settings.gainStands || standsFromStart (run.gains);
    run.cutoffs = settings.cutoffs + (settings.cutoffStands ? 0 : offset);

    if (! (settings.cutoffStands || standsFromStart (run.cutoffs)))
    {
        run.way = Run::Way::cutoffGliding;
        return;
    }

    // A cut-off at rest needs its coefficients (and the check of the rate
    // they were made for) once, not on every sample.
    filter.filterLeft.setFrequency (run.cutoffs[0]);
    run.way = canReadAhead (numSamples) ? Run::Way::inStages : Run::Way::sampleBySample;
}

bool PendrelDSP::canReadAhead (int numSamples) const noexcept
{
    // The taps can be read for the whole run before it writes, unless a read
    // reaches a sample the run writes: the shortest delay is 5 ms, far more
    // than a run but at the lowest rates, and offsets kept across a rate
    // change may be anything. The clock steps are found by division, which
    // needs clocks slower than half the rate.
    constexpr uint32_t halfCycle = 0x80000000u;

    return jitterClock.getIncrement() <= halfCycle && tapCrossfader.getClockA().getIncrement() <= halfCycle
           && tapCrossfader.getClockB().getIncrement() <= halfCycle
           && ! line.reachesWrites (line.getTapOffset (0), numSamples)
           && ! line.reachesWrites (line.getTapOffset (1), numSamples)
           && ! line.reachesWrites (shortestTapOffset, numSamples);
}

void PendrelDSP::processRunAlone (Run& run, const float* input, float* output) noexcept
{
    switch (run.way)
    {
        case Run::Way::inStages:
        {
            PendrelDSP* const channels[] = { this };
            Run* const runs[] = { &run };

            readTaps (run);
            PendrelSmootherRun::Glide noGlide;
            runLoopFilters<1> (channels, runs, noGlide);
            endRun (run, input, output);
            break;
        }

        case Run::Way::sampleBySample:
            processRunInOneLoop<false> (run, input, output);
            break;

        case Run::Way::cutoffGliding:
            processRunInOneLoop<true> (run, input, output);
            break;
    }
}

namespace
{
    // The step at which a clock at phase wraps (1 for the next one), for an
    // increment of at most half a cycle: then the top bit falls exactly when
    // the phase passes 2^32. A clock standing still never wraps.
    int64_t getStepsUntilWrap (uint32_t phase, uint32_t increment) noexcept
    {
        constexpr uint64_t cycle = 1ull << 32;

        if (increment == 0)
            return std::numeric_limits<int64_t>::max() / 2;

        return (int64_t) ((cycle - phase + increment - 1) / increment);
    }
}

template <typename BetweenWraps>
void PendrelDSP::stepClocks (int n, BetweenWraps&& betweenWraps) noexcept
{
    const auto& clockA = tapCrossfader.getClockA();
    const auto& clockB = tapCrossfader.getClockB();
    const auto phaseA = clockA.getPhaseUnits(), incrementA = clockA.getIncrement();
    const auto phaseB = clockB.getPhaseUnits(), incrementB = clockB.getIncrement();
    const auto jitterPhase = jitterClock.getPhaseUnits(), jitterIncrement = jitterClock.getIncrement();

    // Between the samples at which a clock wraps, the offsets stand still.
    // At a sample where several wrap, the order is that of updateDelayTime:
    // jitter, A, B.
    auto jitterWrap = getStepsUntilWrap (jitterPhase, jitterIncrement) - 1;
    auto wrapA = getStepsUntilWrap (phaseA, incrementA) - 1;
    auto wrapB = getStepsUntilWrap (phaseB, incrementB) - 1;

    for (int start = 0;;)
    {
        const auto end = (int) std::min ({ jitterWrap, wrapA, wrapB, (int64_t) n });

        if (end > start)
            betweenWraps (start, end);

        if (end == n)
            break;

        const auto steps = (uint32_t) end + 1u;

        if (jitterWrap == end)
        {
            jitterValue = jitterNoise.next();
            jitterWrap = end + getStepsUntilWrap (jitterPhase + steps * jitterIncrement, jitterIncrement);
        }

        if (wrapA == end)
        {
            line.setTapSeconds (0, getJitteredSeconds (delayTime));
            wrapA = end + getStepsUntilWrap (phaseA + steps * incrementA, incrementA);
        }

        if (wrapB == end)
        {
            line.setTapSeconds (1, getJitteredSeconds (delayTime));
            wrapB = end + getStepsUntilWrap (phaseB + steps * incrementB, incrementB);
        }

        start = end;
    }

    jitterClock.setPhaseUnits (jitterPhase + (uint32_t) n * jitterIncrement);
    tapCrossfader.setClockPhases (phaseA + (uint32_t) n * incrementA, phaseB + (uint32_t) n * incrementB);
}

void PendrelDSP::readTaps (Run& run) noexcept
{
    const auto n = run.numSamples;
    const auto& clockA = tapCrossfader.getClockA();
    const auto& clockB = tapCrossfader.getClockB();
    auto& windows = tapCrossfader.getWindows();
    const auto* windowsA = windows.getRun (clockA.getPhaseUnits(), clockA.getIncrement(), n);
    const auto* windowsB = windows.getRun (clockB.getPhaseUnits(), clockB.getIncrement(), n);

    float taps0[maxRunLength], taps1[maxRunLength];

    stepClocks (n,
                [&] (int start, int end)
                {
                    line.readAhead (line.getTapOffset (0), start, end - start, taps0 + start);
                    line.readAhead (line.getTapOffset (1), start, end - start, taps1 + start);
                });

    for (int k = 0; k < n; ++k)
        run.mixed[k] = PendrelTapCrossfader::mixTaps (windowsA[k], taps0[k], windowsB[k], taps1[k]);
}

bool PendrelDSP::restsOnSilence (int numSamples) noexcept
{
    // (What beginRun does first.)
    updateTimeInputs();

    if (movesEverySample() || ! canReadAhead (numSamples) || ! (lastOutput == 0.0f)
        || ! (tapCrossfader.getDCBlocker().getState() == 0.0f) || ! (filter.filterLeft.getState1() == 0.0)
        || ! (filter.filterLeft.getState2() == 0.0))
        return false;

    // The taps read nothing but zeros at the offsets they stand at and at
    // any a wrap may give them within the run: a jittered time is at most
    // the time and its jitter's share of it.
    const auto longestNew =
        line.getPhaseForSeconds (PendrelDelayTimes::limitSeconds (delayTime + std::abs (delayTime * jitterAmount)));
    return line.readsOnlyZeros (std::max ({ line.getTapOffset (0), line.getTapOffset (1), longestNew }));
}

void PendrelDSP::passSilence (int numSamples) noexcept
{
    stepClocks (numSamples, [] (int, int) {});
    line.writeZeros (numSamples);

    // Where the silent samples leave the loop: each sample's states come
    // out as +0.
    tapCrossfader.getDCBlocker().setState (0.0f);
    filter.filterLeft.setState (0.0, numSamples >= 2 ? 0.0 : filter.filterLeft.getState1());
    lastOutput = 0.0f;
}

template <int numChannels>
void PendrelDSP::runLoopFilters (PendrelDSP* const* channels, Run* const* runs,
                                 PendrelSmootherRun::Glide& glide) noexcept
{
    // The DC blocker and the loop filter are the only steps that need the
    // sample before; with the channels side by side, one channel's
    // arithmetic fills the other's wait.
    constexpr auto size = (std::size_t) numChannels;
    float dcCoefficients[size], dcStates[size];
    float* mixed[size];
    float* filtered[size];

    for (int c = 0; c < numChannels; ++c)
    {
        auto& dcBlocker = channels[c]->tapCrossfader.getDCBlocker();
        dcCoefficients[c] = dcBlocker.getCoefficient();
        dcStates[c] = dcBlocker.getState();
        mixed[c] = runs[c]->mixed;
        filtered[c] = runs[c]->filtered;
    }

    const auto n = runs[0]->numSamples;

    if constexpr (numChannels == 2)
    {
        // Both loop filters in one pair of lanes: half the arithmetic.
        CvBiquadLanes filters (channels[0]->filter.filterLeft, channels[1]->filter.filterLeft);

        glide.stepInside (n,
                          [&] (int k)
                          {
                              const auto left = gam::BlockDC::process (mixed[0][k], dcCoefficients[0], dcStates[0]);
                              const auto right = gam::BlockDC::process (mixed[1][k], dcCoefficients[1], dcStates[1]);
                              mixed[0][k] = left;
                              mixed[1][k] = right;
                              const auto y = filters.process ({ (double) left, (double) right });
                              filtered[0][k] = (float) y[0];
                              filtered[1][k] = (float) y[1];
                          });

        filters.storeState (channels[0]->filter.filterLeft, channels[1]->filter.filterLeft);
    }
    else
    {
        gam::Biquad::Coefficients coefficients[size];
        double states1[size], states2[size];

        for (int c = 0; c < numChannels; ++c)
        {
            const auto& loopFilter = channels[c]->filter.filterLeft;
            coefficients[c] = loopFilter.getCoefficients();
            states1[c] = loopFilter.getState1();
            states2[c] = loopFilter.getState2();
        }

        glide.stepInside (n,
                          [&] (int k)
                          {
                              for (int c = 0; c < numChannels; ++c)
                              {
                                  const auto m = gam::BlockDC::process (mixed[c][k], dcCoefficients[c], dcStates[c]);
                                  mixed[c][k] = m;
                                  filtered[c][k] =
                                      (float) gam::Biquad::step (coefficients[c], (double) m, states1[c], states2[c]);
                              }
                          });

        for (int c = 0; c < numChannels; ++c)
            channels[c]->filter.filterLeft.setState (states1[c], states2[c]);
    }

    for (int c = 0; c < numChannels; ++c)
        channels[c]->tapCrossfader.getDCBlocker().setState (dcStates[c]);
}

void PendrelDSP::endRun (const Run& run, const float* input, float* output) noexcept
{
    const auto n = run.numSamples;
    const double fade = std::clamp (filter.fade.getEndValue(), 0.0f, 1.0f);
    float y[maxRunLength], written[maxRunLength];

    for (int k = 0; k < n; ++k)
        y[k] = (float) ((1.0 - fade) * run.mixed[k] + fade * run.filtered[k]);

    // What goes into the line takes the channel's output of the sample
    // before; input may be output, so it is read first.
    const auto feedbackGain = feedback;
    written[0] = input[0] + feedbackGain * lastOutput;

    for (int k = 1; k < n; ++k)
        written[k] = input[k] + feedbackGain * y[k - 1];

    shaper.processBlock (written, n);
    line.writeRun (written, n);

    if (run.gainStands)
    {
        const auto gain = run.gains[0];

        for (int k = 0; k < n; ++k)
            output[k] = (float) ((double) y[k] * gain);
    }
    else
    {
        for (int k = 0; k < n; ++k)
            output[k] = (float) ((double) y[k] * run.gains[k]);
    }

    shaper.processBlock (output, n);
    lastOutput = y[n - 1];
}

template <bool cutoffGlides>
void PendrelDSP::processRunInOneLoop (const Run& run, const float* input, float* output) noexcept
{
    // Everything a sample changes lives in locals for the run and goes back
    // at its end; the steps and their order are those of processSample with
    // the clear timer at rest and the fade finished.
    const auto numSamples = run.numSamples;
    double gainsFilled[maxRunLength];
    const auto* gains = run.gains;

    if (run.gainStands)
    {
        std::fill (gainsFilled, gainsFilled + numSamples, run.gains[0]);
        gains = gainsFilled;
    }

    const auto& clockA = tapCrossfader.getClockA();
    const auto& clockB = tapCrossfader.getClockB();
    auto phaseA = clockA.getPhaseUnits(), phaseB = clockB.getPhaseUnits();
    const auto incrementA = clockA.getIncrement(), incrementB = clockB.getIncrement();
    const auto* windowsA = tapCrossfader.getWindows().getRun (phaseA, incrementA, numSamples);
    const auto* windowsB = tapCrossfader.getWindows().getRun (phaseB, incrementB, numSamples);

    auto jitterPhase = jitterClock.getPhaseUnits();
    const auto jitterIncrement = jitterClock.getIncrement();
    auto offset0 = line.getTapOffset (0), offset1 = line.getTapOffset (1);
    auto cursor = line.beginRun();

    auto& dcBlocker = tapCrossfader.getDCBlocker();
    const auto dcCoefficient = dcBlocker.getCoefficient();
    auto dcState = dcBlocker.getState();

    auto loopFilter = filter.filterLeft.getCoefficients();
    auto d1 = filter.filterLeft.getState1(), d2 = filter.filterLeft.getState2();
    const double fade = std::clamp (filter.fade.getEndValue(), 0.0f, 1.0f);

    const auto feedbackGain = feedback;
    auto last = lastOutput;

    for (int k = 0; k < numSamples; ++k)
    {
        if (gam::Accum::cycle (jitterPhase, jitterIncrement))
            jitterValue = jitterNoise.next();

        if (gam::Accum::cycle (phaseA, incrementA))
        {
            line.setTapSeconds (0, getJitteredSeconds (delayTime));
            offset0 = line.getTapOffset (0);
        }

        if (gam::Accum::cycle (phaseB, incrementB))
        {
            line.setTapSeconds (1, getJitteredSeconds (delayTime));
            offset1 = line.getTapOffset (1);
        }

        cursor.write (shaper.process (input[k] + feedbackGain * last));

        const auto tap1 = cursor.readLinearDelay (offset1);
        const auto tap0 = cursor.readLinearDelay (offset0);
        const auto mixed = gam::BlockDC::process (PendrelTapCrossfader::mixTaps (windowsA[k], tap0, windowsB[k], tap1),
                                                  dcCoefficient, dcState);

        if constexpr (cutoffGlides)
        {
            filter.filterLeft.setFrequency (run.cutoffs[k]);
            loopFilter = filter.filterLeft.getCoefficients();
        }

        const auto filtered = (float) gam::Biquad::step (loopFilter, (double) mixed, d1, d2);
        const auto y = (float) ((1.0 - fade) * mixed + fade * filtered);
        last = y;

        output[k] = shaper.process ((float) ((double) y * gains[k]));
    }

    jitterClock.setPhaseUnits (jitterPhase);
    tapCrossfader.setClockPhases (phaseA, phaseB);
    line.endRun (cursor, (uint32_t) numSamples);
    dcBlocker.setState (dcState);
    filter.filterLeft.setState (d1, d2);
    lastOutput = last;
}

void PendrelDSP::updateTimeInputs() noexcept
{
    using namespace PendrelDelayTimes;

    if (! timeInputsChanged)
        return;

    timeInputsChanged = false;

    auto seconds =
        tempoSyncOn ? tempoSync.getDelaySecondsForDivision (getDivisionIndex (mainValue)) : getFreeSeconds (mainValue);

    if (offsetOn && offsetValue != 0.0f)
    {
        if (tempoSyncOn)
        {
            const auto offsetSeconds = tempoSync.getDelaySecondsForDivision (getDivisionIndex (std::abs (offsetValue)));
            seconds = offsetValue > 0.0f ? seconds + offsetSeconds : seconds - offsetSeconds;
        }
        else
        {
            seconds = seconds + getOffsetSeconds (offsetValue);
        }
    }

    const auto newDelayTime = limitSeconds (seconds);

    // One jitter value per delay period. The clock keeps its increment in
    // step with the shared rate by itself, so it only needs a new frequency
    // when the time changes: a modulated tempo-synced time mostly stays on
    // its division.
    if (newDelayTime == delayTime && jitterClockFollowsTime)
        return;

    delayTime = newDelayTime;
    jitterClock.setFrequency (1.0f / delayTime);
    jitterClockFollowsTime = true;
}

void PendrelDSP::updateDelayTime() noexcept
{
    updateTimeInputs();

    if (jitterClock.cycle())
        jitterValue = jitterNoise.next();

    if (tapCrossfader.advanceClockA())
        line.setTapSeconds (0, getJitteredSeconds (delayTime));

    if (tapCrossfader.advanceClockB())
        line.setTapSeconds (1, getJitteredSeconds (delayTime));
}

float PendrelDSP::getJitteredSeconds (float seconds) const noexcept
{
    return PendrelDelayTimes::limitSeconds (seconds + seconds * jitterAmount * jitterValue);
}

void PendrelDSP::serviceClearRequest() noexcept
{
    if (clearRequested)
    {
        if (clearTimer.isDone())
            clearTimer.reset();

        // Only an armed hold counts: a request arriving while the released
        // timer runs out waits until it has finished.
        if (clearTimer.isSustaining())
        {
            emptyChannel();
            clearRequested = false;
        }
    }
    else if (! clearTimer.isReleased())
    {
        clearTimer.release();
    }
}

void PendrelDSP::clearNow() noexcept
{
    emptyChannel();
}

void PendrelDSP::emptyChannel() noexcept
{
    // Everything that could still sound: without the filter, DC blocker and
    // feedback states a cleared line would start with a decaying thump.
    filter.clearState();
    line.clear();
    tapCrossfader.clearState();
    lastOutput = 0.0f;
}

void PendrelDSP::setFilterMode (int mode) noexcept
{
    if (mode == filterType)
        return;

    filterType = mode;
    filter.setType (mode);
}
