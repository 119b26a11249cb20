#pragma once

#include <algorithm>
#include <cmath>
#include <complex>

// Pendrel's sound written out from its formulas, for tests that drive the
// processor directly and tests that hear it through a host alike. Nothing
// here calls product code: a fault in the product must not move the
// reference with it.
namespace PendrelReference
{
    constexpr double twoPi = 6.283185307179586;

    // The soft clipper before the line and at each channel's output.
    inline double softClip (double x)
    {
        x = std::clamp (x, -2.0, 2.0);
        return (1.0 - std::abs (x) * 0.25) * x;
    }

    // The delay in samples that a time becomes in a 10 s power-of-two line:
    // round (seconds x (rate / 2^k) x 2^32) phase units, 2^(32 - k) a sample.
    inline double lineDelaySamples (float seconds, double rate)
    {
        int bits = 1;

        while (std::ldexp (1.0, bits) < 10.0 * rate)
            ++bits;

        const auto perBuffer = (float) (rate / std::ldexp (1.0, bits));
        const auto units = std::nearbyint ((double) (seconds * perBuffer) * 4294967296.0);
        return units * std::ldexp (1.0, bits - 32);
    }

    // A sample written at n0 is read behind the advanced write phase: at
    // output m from position m + 1 - delay, interpolated between neighbours.
    inline double echoWeight (int m, int n0, double delaySamples)
    {
        return std::max (0.0, 1.0 - std::abs (m + 1 - delaySamples - n0));
    }

    // The free time curve, in single precision.
    inline float freeSeconds (float x)
    {
        return x * x * x * 10.0f + 0.005f;
    }

    // The delay-time table: 60 / bpm x beats x feel, left to right.
    inline float syncedSeconds (float bpm, float beats, float feel = 1.0f)
    {
        return 60.0f / bpm * beats * feel;
    }

    // |H| of the cookbook biquad (0 low-pass, 1 high-pass, 2 band-pass with
    // peak gain Q).
    inline double biquadMagnitude (int type, double hz, double cutoffHz, double q, double rate)
    {
        const auto w0 = twoPi * cutoffHz / rate, c = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
        const double b[3][3] = { { (1 - c) / 2, 1 - c, (1 - c) / 2 },
                                 { (1 + c) / 2, -(1 + c), (1 + c) / 2 },
                                 { std::sin (w0) / 2, 0.0, -std::sin (w0) / 2 } };
        const auto z = std::polar (1.0, -twoPi * hz / rate);
        return std::abs ((b[type][0] + b[type][1] * z + b[type][2] * z * z)
                         / ((1 + alpha) - 2 * c * z + (1 - alpha) * z * z));
    }

    // |H| of the 35 Hz DC blocker behind the taps.
    inline double dcBlockerMagnitude (double hz, double rate)
    {
        const auto b1 = (double) (float) std::exp (-3.141592653589793 * 35.0 / rate);
        const auto z = std::polar (1.0, -twoPi * hz / rate);
        return std::abs ((1.0 - z) / (1.0 - b1 * z));
    }
}
