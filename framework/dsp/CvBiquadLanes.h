#pragma once

#include "framework/dsp/CvDoubleLanes.h"
#include "gam/Biquad.h"

/**
    Two of the kit's biquads (gam::Biquad) run side by side, as the left and
    right filters of a stereo pair: each lane does exactly what
    gam::Biquad::step does for its filter, so the results are the same to
    the last bit. The coefficients and state are taken in locals when made;
    storeState hands the state back.
*/
struct CvBiquadLanes
{
    CvBiquadLanes (const gam::Biquad& l, const gam::Biquad& r) noexcept
        : b0 { l.getB0(), r.getB0() },
          b1 { l.getB1(), r.getB1() },
          b2 { l.getB2(), r.getB2() },
          a1 { l.getA1(), r.getA1() },
          a2 { l.getA2(), r.getA2() },
          d1 { l.getState1(), r.getState1() },
          d2 { l.getState2(), r.getState2() }
    {
    }

    // gam::Biquad::process, lane by lane.
    CvDoubleLanes process (CvDoubleLanes x) noexcept
    {
        const auto w = nextState (x);
        const auto y = b0 * w + b1 * d1 + b2 * d2;
        d2 = d1;
        d1 = w;
        return y;
    }

    // process without the output, for a filter nobody hears.
    void advance (CvDoubleLanes x) noexcept
    {
        const auto w = nextState (x);
        d2 = d1;
        d1 = w;
    }

    CvDoubleLanes nextState (CvDoubleLanes x) const noexcept
    {
        auto w = x - a1 * d1 - a2 * d2;
        const auto tiny = (w > -1.0e-30) & (w < 1.0e-30);

        // Taken almost never on signal and always on decayed silence: a
        // branch keeps the test off the recursion's path.
        if (tiny.any())
            w = zeroWhere (tiny, w);

        return w;
    }

    void storeState (gam::Biquad& l, gam::Biquad& r) const noexcept
    {
        l.setState (d1[0], d2[0]);
        r.setState (d1[1], d2[1]);
    }

    CvDoubleLanes b0, b1, b2, a1, a2, d1, d2;
};
