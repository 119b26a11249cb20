#pragma once

#include "framework/dsp/CvParameterSmoother.h"
#include "framework/dsp/CvSmoothedBiquad.h"
#include "framework/dsp/CvTempoSync.h"
#include "gam/ADSR.h"
#include "gam/Accum.h"
#include "gam/NoisePink.h"
#include "pendrel/CvMultitap.h"
#include "pendrel/PendrelShaper.h"
#include "pendrel/PendrelTapCrossfader.h"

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

    /** Sizes the line for the shared rate in force (the owner's preparation,
        after the rate is set). Allocates only when the rate changed.
    */
    void prepare();

    /** One sample through the channel. */
    float processSample (float x) noexcept;

    /** 0 low-pass, 1 high-pass, 2 band-pass. */
    void setFilterMode (int mode) noexcept;

    /** The line empties once the clear timer allows, 10 to 30 ms later. */
    void requestClear() noexcept { clearRequested = true; }

    /** Empties the channel at once: line, filter, DC blocker, last output. */
    void clearNow() noexcept;

    // What the processor's parameter reading writes.
    void setMainValue (float normalised) noexcept { setTimeInput (mainValue, normalised); }
    void setOffset (bool on, float signedValue) noexcept { setTimeInput (offsetOn, on); setTimeInput (offsetValue, signedValue); }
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
    void setTempo (float bpm) noexcept { setTimeInput (tempoSync.bpm, bpm); }

    float getDelaySeconds() const noexcept { return delayTime; }
    float getLastOutput() const noexcept { return lastOutput; }
    bool isClearRequested() const noexcept { return clearRequested; }
    const CvMultitap& getLine() const noexcept { return line; }
    const PendrelTapCrossfader& getTapCrossfader() const noexcept { return tapCrossfader; }

private:
    // The delay time is worked out again only when something it depends on
    // has changed, not on every sample.
    template <typename Value>
    void setTimeInput (Value& input, Value newValue) noexcept
    {
        timeInputsChanged = timeInputsChanged || ! (input == newValue);
        input = newValue;
    }

    void updateDelayTime() noexcept;
    void serviceClearRequest() noexcept;
    float getJitteredSeconds (float seconds) const noexcept;
    void emptyChannel() noexcept;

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
};
