/*
 * Maps the colour amount to a falling cut-off and reuses it while unchanged: 0.5 gives about 2606
 * Hz.
 */
#include "kestrum/KestrumLowPass.h"

#include "kestrum/VantorDSP.h"

#include <algorithm>
#include <cmath>

float KestrumLowPass::computeCutoffHz() noexcept
{
    const auto c = (float) dsp.getColourAmount();

    if (c != lastAmount)
    {
        lastAmount = c;
        lastCutoffHz = cutoffForPosition (1.0f - std::pow (c, 0.2f));
    }

    return lastCutoffHz;
}
