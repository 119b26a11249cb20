#pragma once

#include "kestrum/KestrumFilterStage.h"

// "Auto LP": any detector drive beyond the threshold closes the low-pass
// quickly (exponent 0.05), the more so the higher the amount.
class KestrumInvLowPass : public KestrumFilterStage
{
public:
    explicit KestrumInvLowPass (VantorDSP& owner)
        : KestrumFilterStage (owner, gam::Biquad::lowPass)
    {
    }

protected:
    float computeCutoffHz() noexcept override;
};
