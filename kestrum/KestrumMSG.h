#pragma once

#include "kestrum/CvTransitioningEffect.h"

/**
    "Contrast": the signal, scaled by a drive that follows the detector level,
    through a gentle sine shaper and scaled back. Below a blend limit of 0.2
    the shaped signal fades in linearly with the amount.
*/
class KestrumMSG : public CvTransitioningEffect
{
public:
    explicit KestrumMSG (VantorDSP& owner);

    CvStereoPair processStereo (CvStereoPair x) override;
    double processMono (double x) override;

    const double sineFactor = 0.2;
    const double blendLimit = 0.2;
    const double blendSlope = 5.0;

private:
    struct Drive
    {
        double amount, drive, postGain;
    };

    Drive computeDrive() const noexcept;
    double shape (double x, const Drive& d) const noexcept;
};
