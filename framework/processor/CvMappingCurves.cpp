/*
 * Converts parameter values between the normalised 0 to 1 range and real units, mostly in pairs
 * where one function undoes the other. The functions are pure and keep no state. Inputs are not
 * limited to their range, apart from the square-root inverses, which treat a negative radicand as
 * zero. A change to a curve's constants has to be made in both directions, or values drift on a
 * round trip.
 */
#include "framework/processor/CvMappingCurves.h"

#include <algorithm>
#include <cmath>

namespace CvMappingCurves
{
    namespace
    {
        double squareRootOfPositive (double y)
        {
            // A value just under a curve's minimum would otherwise give NaN; here it maps to 0.
            return std::sqrt (std::max (0.0, y));
        }
    }

    // clang-format off
    double nearest (double y)                        { return std::round (y); }

    double passThrough (double x)                    { return x; }

    double switchToReal (double x)                   { return nearest (x); }
    double switchToNormalised (double r)             { return r; }

    // Gives whole steps from 1 to 16. An x of 0.5 becomes round (7.5) + 1 = 9, which converts back
    // to 8 / 15, the step's own position.
    double stepCountToReal (double x)                { return nearest (15.0 * x) + 1.0; }
    double stepCountToNormalised (double r)          { return (r - 1.0) / 15.0; }

    double percentOf100ToReal (double x)             { return 100.0 * x; }
    double percentOf100ToNormalised (double r)       { return r / 100.0; }

    double bipolarToReal (double x)                  { return 2.0 * x - 1.0; }
    double bipolarToNormalised (double r)            { return (r + 1.0) / 2.0; }

    double cubic20ToReal (double x)                  { return 20.0 * x * x * x; }
    double cubic20ToNormalised (double r)            { return std::cbrt (r / 20.0); }

    // Falling and rising span 3 to -3 in opposite directions: x = 0.25 gives 1.5 here and -1.5 in
    // the rising curve.
    double envelopeFallingToReal (double x)          { return 3.0 - 6.0 * x; }
    double envelopeFallingToNormalised (double r)    { return (3.0 - r) / 6.0; }
    double envelopeRisingToReal (double x)           { return 6.0 * x - 3.0; }
    double envelopeRisingToNormalised (double r)     { return r / 6.0 + 0.5; }

    double timesFourToReal (double x)                { return 4.0 * x; }
    double timesFourToNormalised (double r)          { return r / 4.0; }
    // clang-format on

    double extremeGainToReal (double x)
    {
        if (x <= 0.5)
            return 2.0 * x;

        // The upper half climbs from 1 to 8 and meets the linear half at 1. For x = 0.75, above is
        // 0.5 and the result 2.75.
        const double above = 2.0 * x - 1.0;
        return 7.0 * above * above + 1.0;
    }

    double extremeGainToNormalised (double r)
    {
        if (r <= 1.0)
            return r / 2.0;

        return (1.0 + std::sqrt ((r - 1.0) / 7.0)) / 2.0;
    }

    double bipolarFilterToReal (double x)
    {
        // The lower half nears 20000 just below the centre while the upper half starts at 20, so
        // this narrow band makes the centre give 20 from either side.
        if (std::abs (x - 0.5) < 0.001)
            return 20.0;

        if (x >= 0.5)
        {
            const double position = 2.0 * (x - 0.5);
            return 1980.0 * position * position * position + 20.0;
        }

        const double position = 2.0 * x;
        return 19980.0 * position * position * position + 20.0;
    }

    // Undoes the upper half only: 20 gives 0.5 and 2000 gives 1. The halves overlap in real
    // values, so the caller must know which one a value belongs to.
    double bipolarFilterToNormalised (double r)
    {
        return 0.5 + 0.5 * std::cbrt ((r - 20.0) / 1980.0);
    }

    // Undoes the lower half: 20 gives 0 and 20000 gives 0.5.
    double bipolarFilterLowPassToNormalised (double r)
    {
        return 0.5 * std::cbrt ((r - 20.0) / 19980.0);
    }

    // clang-format off
    double lookaheadToReal (double x)                { return 0.1 * x * x; }
    double lookaheadToNormalised (double r)          { return squareRootOfPositive (r / 0.1); }
    double attackToReal (double x)                   { return 0.499 * x * x + 0.001; }
    double attackToNormalised (double r)             { return squareRootOfPositive ((r - 0.001) / 0.499); }
    double releaseToReal (double x)                  { return 1.999 * x * x + 0.001; }
    double releaseToNormalised (double r)            { return squareRootOfPositive ((r - 0.001) / 1.999); }
    double kneeToReal (double x)                     { return 72.0 * x * x * x; }
    double kneeToNormalised (double r)               { return std::cbrt (r / 72.0); }
    double thresholdToReal (double x)                { return 80.0 * x - 80.0; }
    double thresholdToNormalised (double r)          { return (r + 80.0) / 80.0; }
    double ratioToReal (double x)                    { return 99.0 * x * x * x * x + 1.0; }
    // Two square roots undo the fourth power: 100 gives 1, and ratios below 1 give 0.
    double ratioToNormalised (double r)              { return std::sqrt (squareRootOfPositive ((r - 1.0) / 99.0)); }
    // clang-format on
}
