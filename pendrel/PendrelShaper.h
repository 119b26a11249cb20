#pragma once

#include <algorithm>
#include <cmath>

/**
    Pendrel's stateless waveshaper. Mode 1 is the soft clipper the delay
    channels use before their line and at their output: (1 - |x| / 4) x up to
    |x| = 2, where it reaches +-1 with a flat slope, and +-1 beyond. Mode 0 is
    the hard clip to -1..1 after each channel.
*/
class PendrelShaper
{
public:
    enum Mode
    {
        hardClip = 0,
        softClip = 1
    };

    explicit PendrelShaper (int shaperMode = softClip) noexcept : mode (shaperMode) {}

    // Branch-free in the signal (min, max and abs), so noisy audio costs no
    // mispredicted jumps.
    float process (float x) const noexcept
    {
        if (mode == softClip)
        {
            x = std::min (std::max (x, -2.0f), 2.0f);
            return (1.0f - std::abs (x) * 0.25f) * x;
        }

        return std::min (std::max (x, -1.0f), 1.0f);
    }

    int mode;
};
