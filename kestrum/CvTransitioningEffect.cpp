/*
 * Chooses, from the fade ramp's state, the path runMono and runStereo take.
 */
#include "kestrum/CvTransitioningEffect.h"

CvTransitioningEffect::CvTransitioningEffect (VantorDSP& owner)
    : dsp (owner)
{
}

void CvTransitioningEffect::setActive (bool shouldBeOn) noexcept
{
    const auto target = shouldBeOn ? 1.0f : 0.0f;

    if (target != ramp.getTarget())
        ramp.setTarget (target);

    // Checked after any new target is set, so a fade started here counts.
    if (! ramp.isFinished())
        slot = Slot::crossFade;
    else
        slot = shouldBeOn ? Slot::own : Slot::passThrough;
}

void CvTransitioningEffect::startFinishedWithOwnSlots() noexcept
{
    ramp.finish();
    slot = Slot::own;
}
