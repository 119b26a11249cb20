/*
 * Restarts a linear segment from its present value whenever the fade's target changes.
 */
#include "framework/dsp/CvFadeRamp.h"

#include <algorithm>

CvFadeRamp::CvFadeRamp (double durationSeconds)
{
    init (durationSeconds);
}

void CvFadeRamp::init (double durationSeconds) noexcept
{
    segment.reset (1.0f, 0.0f);
    segment.setLength (durationSeconds);
    target = 0.0f;
}

void CvFadeRamp::setTarget (float x) noexcept
{
    // Repeating the same target must not restart the ramp, which would stretch the fade.
    if (x == target)
        return;

    target = x;
    segment.reset (segment.getValue(), x);
}

float CvFadeRamp::getValue() const noexcept
{
    return std::clamp (segment.getValue(), 0.0f, 1.0f);
}
