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

float CvSmoothedBiquad::processSample (float x) noexcept
{
    filterLeft.setFrequency (cutoff.getNextValue());
    const auto y = (float) filterLeft.process ((double) x);
    return fade.mix (x, y);
}

CvStereoPair CvSmoothedBiquad::processStereo (CvStereoPair x) noexcept
{
    filterLeft.setFrequency (cutoff.getNextValue());
    filterRight.setFrequency (cutoff.getNextValue());
    const CvStereoPair filtered { filterLeft.process (x.left), filterRight.process (x.right) };
    return fade.mixStereo (x, filtered);
}
