#pragma once

// Pendrel's own value curves (x normalised in 0..1), each with its inverse.

// Linear gain 0..4: 4 x^2 up to the middle (gain 1), then a straight line to 4.
double drubecGainCurve (double x);
double drubecGainCurveInverse (double gain);

// Filter cut-off in Hz: 20000 x^3 + 20.
double pendrelCutoffCurve (double x);
double pendrelCutoffCurveInverse (double hz);
