#pragma once

#include "framework/dsp/CvSmoothedBiquad.h"
#include "kestrum/CvTransitioningEffect.h"

/**
    What the four filter colour stages share: a smoothed biquad whose cut-off
    target is set before every sample from the stage's own rule, a position
    0..1 spread over 20 Hz to 20000 Hz.
*/
class KestrumFilterStage : public CvTransitioningEffect
{
public:
    KestrumFilterStage (VantorDSP& owner, int filterType);

    CvStereoPair processStereo (CvStereoPair x) override;
    double processMono (double x) override;

    /** 20 Hz at 0, 20000 Hz at 1, in single precision. */
    static float cutoffForPosition (float position) noexcept { return position * 19980.0f + 20.0f; }

    const CvSmoothedBiquad& getFilter() const noexcept { return filter; }

    CvSmoothedBiquad* getStandingFilter() noexcept override;

protected:
    /** True for a stage whose cut-off follows the colour amount alone. */
    virtual bool cutoffFollowsAmountAlone() const noexcept { return false; }

    /** The cut-off target in Hz for this sample. */
    virtual float computeCutoffHz() noexcept = 0;

private:
    CvSmoothedBiquad filter;
};
