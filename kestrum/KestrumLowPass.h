#pragma once

#include "kestrum/KestrumFilterStage.h"

// "Low-Pass": the cut-off falls from 20 kHz as the amount rises (1 - c^0.2).
class KestrumLowPass : public KestrumFilterStage
{
public:
    explicit KestrumLowPass (VantorDSP& owner)
        : KestrumFilterStage (owner, gam::Biquad::lowPass)
    {
    }

protected:
    float computeCutoffHz() noexcept override;
    bool cutoffFollowsAmountAlone() const noexcept override { return true; }

private:
    // The cut-off changes only with the amount: skip the power while it holds.
    float lastAmount = -1.0f;
    float lastCutoffHz = 20.0f;
};
