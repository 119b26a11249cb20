#pragma once

namespace PendrelWindowSine
{
    // sin x for x in 0 .. 3.15, to within a few units in the last place of a
    // double: the same tap windows as the library sine once they are rounded
    // to the float the channel mixes in, at a fraction of its cost. The
    // argument is folded onto [-pi/4, pi/4] (exactly: the subtractions are of
    // close values) and evaluated by the classic minimax polynomials of sin
    // and cos.
    inline double sineOfWindowAngle (double x) noexcept
    {
        constexpr double piHigh = 3.141592653589793116, piLow = 1.2246467991473532e-16;
        constexpr double halfPiHigh = 1.5707963267948965580, halfPiLow = 6.123233995736766e-17;
        constexpr double quarterPi = 0.78539816339744830962;

        if (x > halfPiHigh)
            x = (piHigh - x) + piLow;   // sin (pi - x) = sin x

        const auto sineNearZero = [] (double y)
        {
            const auto z = y * y;
            return y + y * z * (-1.66666666666666307295e-1 + z * (8.33333333332211858878e-3 + z * (-1.98412698295895385996e-4
                              + z * (2.75573136213857245213e-6 + z * (-2.50507477628578072866e-8 + z * 1.58962301576546568060e-10)))));
        };

        const auto cosineNearZero = [] (double y)
        {
            const auto z = y * y;
            return 1.0 - 0.5 * z + z * z * (4.16666666666665929218e-2 + z * (-1.38888888888730564116e-3 + z * (2.48015872888517045348e-5
                              + z * (-2.75573141792967388112e-7 + z * (2.08757008419747316778e-9 + z * -1.13585365213876817300e-11)))));
        };

        if (x <= quarterPi)
            return sineNearZero (x);

        return cosineNearZero ((halfPiHigh - x) + halfPiLow);   // sin x = cos (pi/2 - x)
    }
}
