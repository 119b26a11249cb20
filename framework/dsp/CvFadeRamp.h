#pragma once

#include "framework/dsp/CvStereoPair.h"
#include "gam/Seg.h"

/**
    A linear 0..1 ramp that cross-fades two signals: mix (a, b) returns a at
    ramp value 0 and b at 1. A new target starts a ramp from wherever the
    ramp stands, over a whole duration. The ramp's increment follows the DSP
    kit's shared sample rate. Audio thread only.
*/
class CvFadeRamp
{
public:
    /** A fresh ramp reads 1 and falls to 0 over durationSeconds (target 0). */
    explicit CvFadeRamp (double durationSeconds = 0.01);

    /** Restarts as a fresh ramp: at 1, falling to 0, target 0. */
    void init (double durationSeconds) noexcept;

    /** One ramp step r (clamped to 0..1): (1 - r) a + r b, in double. */
    float mix (float a, float b) noexcept
    {
        const double r = nextValue();
        return (float) ((1.0 - r) * a + r * b);
    }

    /** One ramp step; the same r for both channels. */
    CvStereoPair mixStereo (CvStereoPair a, CvStereoPair b) noexcept
    {
        const double r = nextValue();
        return { (1.0 - r) * a.left + r * b.left, (1.0 - r) * a.right + r * b.right };
    }

    /** When x differs from the target: a ramp from the present value to x. */
    void setTarget (float x) noexcept;

    float getTarget() const noexcept { return target; }

    /** The present value, clamped to 0..1. */
    float getValue() const noexcept;

    /** True once the phase has reached 1 (the value holds the end). */
    bool isFinished() const noexcept { return segment.isDone(); }

    /** Jumps to the end of the present ramp. */
    void finish() noexcept { segment.setPhase (1.0f); }

    float getPhase() const noexcept { return segment.getPhase(); }
    float getIncrement() const noexcept { return segment.getIncrement(); }
    float getStartValue() const noexcept { return segment.getStartValue(); }
    float getEndValue() const noexcept { return segment.getEndValue(); }

private:
    float nextValue() noexcept
    {
        const auto v = segment.next();
        return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }

    gam::Seg segment;
    float target = 0.0f;
};
