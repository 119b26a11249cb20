/*
 * Caches the grid step for a depth and rounds samples to it; halves round upwards, also for
 * negative samples.
 */
#include "kestrum/KestrumBitQuantiser.h"

#include <cmath>

void KestrumBitQuantiser::setDepth (float newDepth) noexcept
{
    if (newDepth == depth)
        return;

    depth = newDepth;
    bits = 15.0f * depth;
    step = std::pow (0.5f, bits);
}

float KestrumBitQuantiser::quantise (float x) const noexcept
{
    return std::floor (x / step + 0.5f) * step;
}
