/*
 * Runs one smoothed biquad whose cut-off target is refreshed from the derived stage's rule before
 * each sample or pair.
 */
#include "kestrum/KestrumFilterStage.h"

KestrumFilterStage::KestrumFilterStage (VantorDSP& owner, int filterType)
    : CvTransitioningEffect (owner),
      filter (filterType)
{
}

double KestrumFilterStage::processMono (double x)
{
    filter.setCutoff (computeCutoffHz());
    return filter.processSample ((float) x);
}

CvStereoPair KestrumFilterStage::processStereo (CvStereoPair x)
{
    filter.setCutoff (computeCutoffHz());
    return filter.processStereo (x);
}

CvSmoothedBiquad* KestrumFilterStage::getStandingFilter() noexcept
{
    // A cut-off that depends on more than the amount can move with the next sample, so such a
    // stage hands out no filter.
    if (getSlot() != Slot::own || ! cutoffFollowsAmountAlone())
        return nullptr;

    // The target goes in first, so that the filter's answer refers to the current amount.
    filter.setCutoff (computeCutoffHz());
    return filter.isStandingStill() ? &filter : nullptr;
}
