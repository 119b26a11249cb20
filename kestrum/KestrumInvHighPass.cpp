/*
 * Maps detector drive and colour amount to a cut-off: at amount 1, drive 0 gives 20 Hz, drive 1
 * gives 20000 Hz.
 */
#include "kestrum/KestrumInvHighPass.h"

#include "kestrum/VantorDSP.h"

#include <algorithm>
#include <cmath>

float KestrumInvHighPass::computeCutoffHz() noexcept
{
    const auto u = dsp.getDriveBeyondThreshold();
    const auto position = std::clamp (std::pow (u, 0.8) * dsp.getColourAmount(), 0.0, 1.0);
    return cutoffForPosition ((float) position);
}
