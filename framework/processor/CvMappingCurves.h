#pragma once

// The mapping curves that parameters take as their toReal and toNormalised
// functions. x is the normalised value in 0..1, r the value in the parameter's
// unit; each ...ToNormalised is the inverse of its ...ToReal over the
// parameter's range. Inverses never return NaN for a real value outside the
// range: the parameter clamps what they give.
namespace CvMappingCurves
{
    // Whole number nearest to y, halves away from zero.
    double nearest (double y);

    double passThrough (double x);

    // On/off switch: 0 or 1.
    double switchToReal (double x);
    double switchToNormalised (double r);

    // Step sequencer step counts 1 to 16.
    double stepCountToReal (double x);
    double stepCountToNormalised (double r);

    // 0 to 100.
    double percentOf100ToReal (double x);
    double percentOf100ToNormalised (double r);

    // -1 to 1.
    double bipolarToReal (double x);
    double bipolarToNormalised (double r);

    // 0 to 20, fine at the bottom (LFO rate in Hz).
    double cubic20ToReal (double x);
    double cubic20ToNormalised (double r);

    // Envelope segment curvature, 3 to -3 and -3 to 3.
    double envelopeFallingToReal (double x);
    double envelopeFallingToNormalised (double r);
    double envelopeRisingToReal (double x);
    double envelopeRisingToNormalised (double r);

    // 0 to 4.
    double timesFourToReal (double x);
    double timesFourToNormalised (double r);

    // Linear gain 0 to 8 with unity at the middle of the knob.
    double extremeGainToReal (double x);
    double extremeGainToNormalised (double r);

    // One knob for two filters in Hz: low-pass 20 to 20000 Hz below the middle,
    // 20 Hz (off) at the middle, high-pass 20 to 2000 Hz above it. A frequency
    // alone does not say which side it is on: the plain inverse answers on the
    // high-pass side, the low-pass inverse on the other.
    double bipolarFilterToReal (double x);
    double bipolarFilterToNormalised (double r);
    double bipolarFilterLowPassToNormalised (double r);

    // Kestrum's dynamics controls (seconds and dB).
    double lookaheadToReal (double x); // 0.1 x^2 s
    double lookaheadToNormalised (double r);
    double attackToReal (double x); // 0.499 x^2 + 0.001 s
    double attackToNormalised (double r);
    double releaseToReal (double x); // 1.999 x^2 + 0.001 s
    double releaseToNormalised (double r);
    double kneeToReal (double x); // 72 x^3 dB
    double kneeToNormalised (double r);
    double thresholdToReal (double x); // 80 x - 80 dB
    double thresholdToNormalised (double r);
    double ratioToReal (double x); // 99 x^4 + 1
    double ratioToNormalised (double r);
}
