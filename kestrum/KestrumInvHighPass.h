#pragma once

#include "kestrum/KestrumFilterStage.h"

// "Auto HP": the harder the detector drives the compressor, the more low end
// is removed.
class KestrumInvHighPass : public KestrumFilterStage
{
public:
    explicit KestrumInvHighPass (VantorDSP& owner)
        : KestrumFilterStage (owner, gam::Biquad::highPass)
    {
    }

protected:
    float computeCutoffHz() noexcept override;
};
