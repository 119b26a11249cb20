/*
 * Derives a drive from the colour amount and the detector level, sends samples through a nested
 * sine and scales them back by the inverse drive. Both channels of a pair share one drive.
 */
#include "kestrum/KestrumMSG.h"

#include "framework/dsp/CvDecibels.h"
#include "kestrum/VantorDSP.h"

#include <cmath>

KestrumMSG::KestrumMSG (VantorDSP& owner)
    : CvTransitioningEffect (owner)
{
    startFinishedWithOwnSlots();
}

KestrumMSG::Drive KestrumMSG::computeDrive() const noexcept
{
    // Amount 1 gives 0.5; amount 0.25 gives 0.0625, which is below the blend limit.
    const auto a = 0.5 * std::pow (dsp.getColourAmount(), 1.5);
    const auto level = CvDecibels::dbToGain (dsp.getDetectorLevelDb());
    auto d = 0.3 * a + 0.001;

    if (dsp.getAnalysisMode() != VantorDSP::amplitudeMode)
        d *= 0.3;

    // A detector near silence would blow the quotient below up, so drive and post-gain fall back
    // to 1.
    if (level <= 1.0e-8)
        return { a, 1.0, 1.0 };

    const auto drive = d / level;
    return { a, drive, 1.0 / drive };
}

double KestrumMSG::shape (double x, const Drive& d) const noexcept
{
    // 44/7 and 11/7, the shaper's own constants (close to, but not, 2 pi and pi / 2).
    constexpr double outerFrequency = 6.28571428571;
    constexpr double innerFrequency = 1.57142857143;

    const auto e = d.drive * x;
    auto h = std::sin (sineFactor * std::sin (outerFrequency * e) + innerFrequency * e);

    // The slope of 5 takes the shaped share from 0 to exactly 1 at the limit of 0.2, so nothing
    // jumps there; 0.1 mixes half and half.
    if (d.amount <= blendLimit)
        h = (1.0 - blendSlope * d.amount) * e + blendSlope * d.amount * h;

    return h * d.postGain;
}

double KestrumMSG::processMono (double x)
{
    return shape (x, computeDrive());
}

CvStereoPair KestrumMSG::processStereo (CvStereoPair x)
{
    const auto d = computeDrive();
    return { shape (x.left, d), shape (x.right, d) };
}
