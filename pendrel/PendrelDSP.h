#pragma once

#include "framework/dsp/CvParameterSmoother.h"
#include "framework/dsp/CvSmoothedBiquad.h"
#include "framework/dsp/CvTempoSync.h"
#include "gam/ADSR.h"
#include "gam/Accum.h"
#include "gam/NoisePink.h"
#include "pendrel/CvMultitap.h"
#include "pendrel/PendrelShaper.h"
#include "pendrel/PendrelSmootherRun.h"
#include "pendrel/PendrelTapCrossfader.h"

#include <cmath>
#include <cstdint>

/**
    One delay channel of Pendrel. Its input, plus its own filtered output
    scaled by the feedback and soft-clipped, goes into a 10 s line read by two
    taps whose times change alternately, ten times a second each, under a
    cross-fade; the result is DC-blocked, filtered (low-, high- or band-pass
    in the loop), given the output gain and soft-clipped again.

    The time is a tempo division or a free time from 5 ms to 10 s, optionally
    offset, and jittered by pink noise once per delay period. A clear request
    empties the line 10 to 30 ms of processing later, timed by an envelope.

    Audio thread only, apart from construction and prepare().
*/
class PendrelDSP
{
public:
    static constexpr double maxDelaySeconds = 10.0;

    /** windows: the tap-window cache shared with the processor's other
        channel (PendrelTapWindows); it must outlive the channel.
    */
    explicit PendrelDSP (PendrelTapWindows& windows);

    /** Sizes the line and times the clear timer for the shared rate in
        force (the owner's preparation, after the rate is set). Allocates
        only when the rate changed.
    */
    void prepare();

    /** Longest stretch whose smoothed settings can be stepped ahead at once. */
    static constexpr int maxRunLength = PendrelTapWindows::maxRunLength;

    /** One sample through the channel. */
    float processSample (float x) noexcept;

    /** numSamples samples through the channel, exactly as processSample one
        after the other. The owner calls it for a run in which it changes no
        setting; input and output may be the same array.
    */
    void processBlock (const float* input, float* output, int numSamples) noexcept;

    /** Two channels, each exactly as its own processBlock; their loop
        filters run side by side, which hides the wait for each result.
    */
    static void processStereoBlock (PendrelDSP& left, const float* leftInput, float* leftOutput, PendrelDSP& right,
                                    const float* rightInput, float* rightOutput, int numSamples) noexcept;

    /** A channel's smoothed settings (output gain, cut-off) for a stretch of
        at most maxRunLength samples, stepped before its sound: what its
        smoothers give, step by step, and whether each stands still (then
        only entry 0 is written).
    */
    struct SteppedSettings
    {
        int numSamples = 0;
        bool gainStands = true, cutoffStands = true;
        double gains[maxRunLength], cutoffs[maxRunLength];
    };

    /** Steps the channels' smoothers numSamples (at most maxRunLength) times
        into their settings, side by side with each other and with the
        owner's own lanes (at most two lanes besides two channels): a gliding
        smoother alone would mostly wait for its previous step.
    */
    static void stepSettings (PendrelDSP* const* channels, SteppedSettings* const* settings, int numChannels,
                              PendrelSmootherRun::Lane* ownerLanes, int numOwnerLanes, int numSamples) noexcept;

    /** What stepSettings may leave to the stretch's sound (the stereo
        processStereoBlock below): the lanes still gliding after their first
        two steps, and what to call once all their values are there, before
        the sound reads any input. A gliding smoother mostly waits for its
        previous step, and so do the loop filters: stepped in the filters'
        loop, the glide costs little more than the filters alone.
    */
    struct LateSettings
    {
        PendrelSmootherRun::Glide glide;
        void (*whenStepped) (void* context) = nullptr;
        void* context = nullptr;

        /** Takes the remaining steps now (if any), then calls whenStepped once. */
        void finish() noexcept;
    };

    /** stepSettings with the glides of every lane but the cut-offs left in
        late, unless a cut-off glides (then its run needs coefficients every
        sample and nothing is left): the cut-offs decide how the run goes,
        the gains are read only after the loop filters.
    */
    static void stepSettings (PendrelDSP* const* channels, SteppedSettings* const* settings, int numChannels,
                              PendrelSmootherRun::Lane* ownerLanes, int numOwnerLanes, int numSamples,
                              LateSettings& late) noexcept;

    /** processBlock for the stretch whose settings were just stepped
        (stepSettings); the smoothers are not stepped again.
    */
    void processBlock (const float* input, float* output, const SteppedSettings& settings) noexcept;

    /** processStereoBlock for the stretch whose settings were just stepped. */
    static void processStereoBlock (PendrelDSP& left, const float* leftInput, float* leftOutput,
                                    const SteppedSettings& leftSettings, PendrelDSP& right, const float* rightInput,
                                    float* rightOutput, const SteppedSettings& rightSettings) noexcept;

    /** The same after stepSettings with late settings: the lanes left in
        late are stepped (and whenStepped called) before any input is read.
    */
    static void processStereoBlock (PendrelDSP& left, const float* leftInput, float* leftOutput,
                                    const SteppedSettings& leftSettings, PendrelDSP& right, const float* rightInput,
                                    float* rightOutput, const SteppedSettings& rightSettings,
                                    LateSettings& late) noexcept;

    /** 0 low-pass, 1 high-pass, 2 band-pass. */
    void setFilterMode (int mode) noexcept;

    /** The line empties once the clear timer allows, 10 to 30 ms later. */
    void requestClear() noexcept { clearRequested = true; }

    /** Empties the channel at once: line, filter, DC blocker, last output. */
    void clearNow() noexcept;

    // What the processor's parameter reading writes.
    void setMainValue (float normalised) noexcept { setTimeInput (mainValue, normalised); }
    void setOffset (bool on, float signedValue) noexcept
    {
        setTimeInput (offsetOn, on);
        setTimeInput (offsetValue, signedValue);
    }
    void setOffsetOn (bool on) noexcept { setTimeInput (offsetOn, on); }
    void setJitterAmount (float amount) noexcept { jitterAmount = amount; }
    void setTempoSyncOn (bool on) noexcept { setTimeInput (tempoSyncOn, on); }
    void setFeedback (float gain) noexcept { feedback = gain; }
    void setCutoffTarget (double hz) noexcept { filter.setCutoff (hz); }
    void setResonance (double q) noexcept
    {
        // Read every 100 samples; new coefficients only for a new Q.
        if (q != filter.filterLeft.getResonance())
            filter.setResonance (q);
    }

    void setOutputGainTarget (double gain) noexcept { outputGain.target = gain; }
    void setTempo (float bpm) noexcept
    {
        timeInputsChanged = timeInputsChanged || tempoSync.bpm.load (std::memory_order_relaxed) != bpm;
        tempoSync.bpm.store (bpm, std::memory_order_relaxed);
    }

    /** Restarts the jitter noise from the seed, for renders that must repeat. */
    void seedJitter (uint32_t seed) noexcept { jitterNoise.seed (seed); }

    float getDelaySeconds() const noexcept { return delayTime; }
    float getLastOutput() const noexcept { return lastOutput; }
    bool isClearRequested() const noexcept { return clearRequested; }
    const CvMultitap& getLine() const noexcept { return line; }
    const PendrelTapCrossfader& getTapCrossfader() const noexcept { return tapCrossfader; }

    /** For a run of digital silence (every input +0) whose settings were
        just stepped and stand still: whether the channel, nothing moving in
        it and everything its taps could read zero, would put out only zeros.
    */
    bool restsOnSilence (int numSamples) noexcept;

    /** The run of silence restsOnSilence found: its outputs are zeros, and
        the channel is left as the whole way leaves it (the clocks stepped,
        jitter values drawn, the line written).
    */
    void passSilence (int numSamples) noexcept;

private:
    // The delay time is worked out again only when something it depends on
    // has changed, not on every sample.
    template <typename Value>
    void setTimeInput (Value& input, Value newValue) noexcept
    {
        timeInputsChanged = timeInputsChanged || ! (input == newValue);
        input = newValue;
    }

    static int gatherLanes (PendrelSmootherRun::Lane* lanes, PendrelDSP* const* channels,
                            SteppedSettings* const* settings, int numChannels,
                            const PendrelSmootherRun::Lane* ownerLanes, int numOwnerLanes) noexcept;
    static void takeStands (const PendrelSmootherRun::Lane* lanes, SteppedSettings* const* settings, int numChannels,
                            PendrelSmootherRun::Lane* ownerLanes, int numOwnerLanes, int numSamples) noexcept;

    void updateTimeInputs() noexcept;
    void updateDelayTime() noexcept;
    void serviceClearRequest() noexcept;
    void restartClearTimer() noexcept;
    float getJitteredSeconds (float seconds) const noexcept;
    void emptyChannel() noexcept;

    // A run of samples with fixed settings. Its smoothed values come first;
    // then, when the line lets it go in stages, the windowed tap sums (which
    // the DC blocker overwrites with its output) and the loop filter's
    // output.
    struct Run
    {
        enum class Way
        {
            inStages,       // taps for the whole run, then the loop, then the line
            sampleBySample, // all in one loop: a cut-off at rest
            cutoffGliding   // all in one loop, new coefficients every sample
        };

        int numSamples;
        Way way;
        bool gainStands; // only gains[0] holds the output gain
        const double* cutoffs;
        const double* gains;
        float mixed[maxRunLength], filtered[maxRunLength];
    };

    float processSampleWith (float x, double cutoffHz, double gain) noexcept;
    bool movesEverySample() const noexcept;
    void beginRun (Run& run, int numSamples, const SteppedSettings& settings, int offset) noexcept;
    bool canReadAhead (int numSamples) const noexcept;
    void processRunAlone (Run& run, const float* input, float* output) noexcept;
    void readTaps (Run& run) noexcept;

    // Steps the jitter and tap clocks over n samples as updateDelayTime would
    // (a jitter value drawn and a tap time taken where a clock wraps), calling
    // betweenWraps (start, end) for each stretch in which the offsets stand.
    template <typename BetweenWraps>
    void stepClocks (int n, BetweenWraps&& betweenWraps) noexcept;
    void endRun (const Run& run, const float* input, float* output) noexcept;

    template <int numChannels>
    static void runLoopFilters (PendrelDSP* const* channels, Run* const* runs,
                                PendrelSmootherRun::Glide& glide) noexcept;

    template <bool cutoffGlides>
    void processRunInOneLoop (const Run& run, const float* input, float* output) noexcept;

    float lastOutput = 0.0f;
    float feedback = 0.0f;
    bool tempoSyncOn = true;
    CvTempoSync tempoSync;
    bool clearRequested = false;
    gam::ADSR clearTimer;
    float jitterAmount = 0.0f;
    gam::NoisePink jitterNoise;
    gam::Accum jitterClock;
    float jitterValue = 0.0f;
    CvMultitap line;
    uint32_t shortestTapOffset = 0; // the tap offset of 5 ms in this line
    int filterType = 0;
    CvSmoothedBiquad filter;
    PendrelTapCrossfader tapCrossfader;
    CvParameterSmoother outputGain;
    float delayTime = 0.5f;
    float mainValue = 0.5f;
    PendrelShaper shaper;
    float offsetValue = 0.0f;
    bool offsetOn = false;
    bool timeInputsChanged = true;
    bool jitterClockFollowsTime = false; // the clock's frequency is 1 / delayTime
};
