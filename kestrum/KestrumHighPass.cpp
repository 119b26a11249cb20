/*
 * Maps the colour amount to a cut-off and reuses it while unchanged: 0.5 gives position 0.03125,
 * about 644 Hz.
 */
#include "kestrum/KestrumHighPass.h"

#include "kestrum/VantorDSP.h"

#include <algorithm>
#include <cmath>

float KestrumHighPass::computeCutoffHz() noexcept
{
    const auto c = (float) dsp.getColourAmount();

    if (c != lastAmount)
    {
        lastAmount = c;
        lastCutoffHz = cutoffForPosition (std::pow (c, 5.0f));
    }

    return lastCutoffHz;
}
