#pragma once

#include "kestrum/CvTransitioningEffect.h"

/** "Saturation": tanh (k x) / k with k = 16 x the colour amount. */
class KestrumSaturation : public CvTransitioningEffect
{
public:
    explicit KestrumSaturation (VantorDSP& owner)
        : CvTransitioningEffect (owner)
    {
    }

    CvStereoPair processStereo (CvStereoPair x) override;
    double processMono (double x) override;

    double getDrive() const noexcept { return drive; }

private:
    double saturate (double x) const noexcept;

    double drive = 0.0;
};
