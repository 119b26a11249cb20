/*
 * Stateless curve pairs: a curve and its inverse must change together.
 */
#include "pendrel/PendrelCurves.h"

#include <algorithm>
#include <cmath>

double drubecGainCurve (double x)
{
    if (x <= 0.5)
        return 4.0 * x * x;

    return 6.0 * (x - 0.5) + 1.0;
}

double drubecGainCurveInverse (double gain)
{
    // Negative gain clamps to 0, since its root would be NaN.
    if (gain <= 1.0)
        return std::sqrt (std::max (0.0, gain) / 4.0);

    return (gain - 1.0) / 6.0 + 0.5;
}

double pendrelCutoffCurve (double x)
{
    return 20000.0 * x * x * x + 20.0;
}

double pendrelCutoffCurveInverse (double hz)
{
    // Below 20 Hz this returns a negative position.
    return std::cbrt ((hz - 20.0) / 20000.0);
}
