#pragma once

#include "kestrum/KestrumFilterStage.h"

// "High-Pass": the cut-off rises from 20 Hz as the amount rises (c^5).
class KestrumHighPass : public KestrumFilterStage
{
public:
    explicit KestrumHighPass (VantorDSP& owner)
        : KestrumFilterStage (owner, gam::Biquad::highPass)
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
