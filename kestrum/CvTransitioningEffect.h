#pragma once

#include "framework/dsp/CvFadeRamp.h"
#include "framework/dsp/CvStereoPair.h"

class CvSmoothedBiquad;
class VantorDSP;

/**
    A colour stage that can be switched on and off without a click: each
    switch cross-fades between the stage's input and its output over 0.05 s.
    Whether a sample passes through, cross-fades or runs the stage alone is
    decided in setActive, not per sample.
*/
class CvTransitioningEffect
{
public:
    explicit CvTransitioningEffect (VantorDSP& owner);
    virtual ~CvTransitioningEffect() = default;

    virtual CvStereoPair processStereo (CvStereoPair x) = 0;
    virtual double processMono (double x) = 0;

    /** Starts a fade towards on or off when that is not already the target,
        then picks the slot: cross-fading while the fade runs, afterwards the
        stage alone when on, pass-through when off.
    */
    void setActive (bool shouldBeOn) noexcept;

    /** The current slot; called once per sample while the colour amount is above 0. */
    double runMono (double x) noexcept
    {
        switch (slot)
        {
            case Slot::own:
                return processMono (x);
            case Slot::crossFade:
                return ramp.mixStereo ({ x, 0.0 }, { processMono (x), 0.0 }).left;
            case Slot::passThrough:
            default:
                return x;
        }
    }

    CvStereoPair runStereo (CvStereoPair x) noexcept
    {
        switch (slot)
        {
            case Slot::own:
                return processStereo (x);
            case Slot::crossFade:
                return ramp.mixStereo (x, processStereo (x));
            case Slot::passThrough:
            default:
                return x;
        }
    }

    enum class Slot
    {
        passThrough,
        crossFade,
        own
    };

    Slot getSlot() const noexcept { return slot; }

    /** For a stretch over which the colour amount stands: when the stage runs
        alone and its own processing then comes down to one filter with fixed
        coefficients and mix, that filter, its cut-off set as every sample
        would set it; otherwise null.
    */
    virtual CvSmoothedBiquad* getStandingFilter() noexcept { return nullptr; }
    const CvFadeRamp& getRamp() const noexcept { return ramp; }

protected:
    /** For the stage that is on from the start: its fade stands finished and
        it runs alone, so the first switch fades it in from 0.
    */
    void startFinishedWithOwnSlots() noexcept;

    VantorDSP& dsp;

private:
    static constexpr double fadeSeconds = 0.05;

    CvFadeRamp ramp { fadeSeconds };
    Slot slot = Slot::passThrough;
};
