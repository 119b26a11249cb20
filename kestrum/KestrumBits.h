/*
 * Declares a colour stage that rounds samples with its own quantiser, whose depth is refreshed
 * from the owner's colour amount on every processing call.
 */
#pragma once

#include "kestrum/CvTransitioningEffect.h"
#include "kestrum/KestrumBitQuantiser.h"

/** "Bitcrush": 15 bits at amount 0 down to 4.5 bits at amount 1. */
class KestrumBits : public CvTransitioningEffect
{
public:
    explicit KestrumBits (VantorDSP& owner)
        : CvTransitioningEffect (owner)
    {
    }

    CvStereoPair processStereo (CvStereoPair x) override;
    double processMono (double x) override;

    const KestrumBitQuantiser& getQuantiser() const noexcept { return quantiser; }

private:
    void updateDepth() noexcept;

    KestrumBitQuantiser quantiser;
};
