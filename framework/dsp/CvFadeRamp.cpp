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

float CvFadeRamp::nextValue() noexcept
{
    return std::clamp (segment.next(), 0.0f, 1.0f);
}

float CvFadeRamp::mix (float a, float b) noexcept
{
    const double r = nextValue();
    return (float) ((1.0 - r) * a + r * b);
}

CvStereoPair CvFadeRamp::mixStereo (CvStereoPair a, CvStereoPair b) noexcept
{
    const double r = nextValue();
    return { (1.0 - r) * a.left + r * b.left, (1.0 - r) * a.right + r * b.right };
}

void CvFadeRamp::setTarget (float x) noexcept
{
    if (x == target)
        return;

    target = x;
    segment.reset (segment.getValue(), x);
}

float CvFadeRamp::getValue() const noexcept
{
    return std::clamp (segment.getValue(), 0.0f, 1.0f);
}
