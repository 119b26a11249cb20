/*
 * Passes type, Q and resets to both biquads alike, while switching on or off touches only the
 * fade, so the filters keep running and their state stays current during bypass.
 */
#include "framework/dsp/CvSmoothedBiquad.h"

CvSmoothedBiquad::CvSmoothedBiquad (int type)
    : filterLeft (1000.0, 0.707),
      filterRight (1000.0, 0.707),
      cutoff (20000.0, 0.05),
      fade (0.01)
{
    setType (type);
    setActive (true);
}

void CvSmoothedBiquad::setActive (bool shouldBeActive) noexcept
{
    const auto fadeTarget = shouldBeActive ? 1.0f : 0.0f;

    // Repeating the state in force leaves a running fade alone.
    if (fadeTarget != fade.getTarget())
        fade.setTarget (fadeTarget);

    active = shouldBeActive;
}

void CvSmoothedBiquad::setType (int type) noexcept
{
    filterLeft.setType (type);
    filterRight.setType (type);
}

void CvSmoothedBiquad::setResonance (double q) noexcept
{
    filterLeft.setResonance (q);
    filterRight.setResonance (q);
}

void CvSmoothedBiquad::clearState() noexcept
{
    filterLeft.reset();
    filterRight.reset();
}
