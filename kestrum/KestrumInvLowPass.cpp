/*
 * Maps detector drive and colour amount to a falling cut-off: drive 0 gives 20000 Hz, a third or
 * more at amount 1 gives 20 Hz.
 */
#include "kestrum/KestrumInvLowPass.h"

#include "kestrum/VantorDSP.h"

#include <algorithm>
#include <cmath>

float KestrumInvLowPass::computeCutoffHz() noexcept
{
    const auto u = dsp.getDriveBeyondThreshold();
    const auto position = std::clamp (1.0 - std::pow (3.0 * u, 0.05) * dsp.getColourAmount(), 0.0, 1.0);
    return cutoffForPosition ((float) position);
}
