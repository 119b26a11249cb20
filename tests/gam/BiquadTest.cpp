/*
 * Tests the biquad filter by its sound and by its numbers. Steady-state gain is measured by
 * running a sine through process() and is compared with a magnitude computed here from the
 * cookbook formulas. Other tests compare the output with a plain difference equation, check the
 * limit on the angular frequency, and sweep the frequency at each sample. The last ones look at
 * the state: it has to die away to exact zeros and be cleared by reset().
 */
#include "KitRateFixture.h"

#include "gam/Biquad.h"

#include <cmath>
#include <complex>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // |H(e^jw)| of the audio-EQ-cookbook section, straight from its formulas.
    double cookbookMagnitude (int type, double f0, double q, double rate, double probeHz)
    {
        const auto w0 = 2.0 * pi * f0 / rate;
        const auto c = std::cos (w0), s = std::sin (w0), alpha = s / (2.0 * q);
        double b[3];

        // clang-format off
        switch (type)
        {
            // The case numbers are the values of Biquad::Type. The notch is 4 and is taken by the
            // default branch.
            case 0:  b[0] = (1 - c) / 2; b[1] = 1 - c;    b[2] = (1 - c) / 2; break;
            case 1:  b[0] = (1 + c) / 2; b[1] = -(1 + c); b[2] = (1 + c) / 2; break;
            // With s / 2 in place of alpha, the band-pass gain at f0 is q and not 1.
            case 2:  b[0] = s / 2;       b[1] = 0;        b[2] = -s / 2;      break;
            default: b[0] = 1;           b[1] = -2 * c;   b[2] = 1;           break;
        }
        // clang-format on

        const double a[3] = { 1 + alpha, -2 * c, 1 - alpha };
        const auto z1 = std::polar (1.0, -2.0 * pi * probeHz / rate);
        const auto z2 = z1 * z1;
        // The coefficients are not divided by a[0] first; the ratio takes care of that.
        return std::abs ((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
    }

    // Amplitude of the filter's steady-state answer to a unit sine.
    double measuredMagnitude (gam::Biquad& filter, double probeHz, double rate)
    {
        // The onset of the sine makes the filter ring, so the first second is run but left out of
        // the peak.
        const int settle = (int) rate; // one second
        const int measure = 4 * (int) rate;
        double peak = 0.0;

        for (int n = 0; n < settle + measure; ++n)
        {
            const auto y = filter.process (std::sin (2.0 * pi * probeHz * n / rate));

            // Samples seldom hit the crest of the sine, but over a long run they come close. 5000
            // Hz at 44100 falls on 441 different phases, which puts the highest one within about
            // 0.003 percent of the crest.
            if (n >= settle)
                peak = std::max (peak, std::abs (y));
        }

        return peak;
    }
}

using BiquadTest = KitRateFixture;

TEST_F (BiquadTest, SteadyStateGainFollowsTheCookbookResponse)
{
    struct Row
    {
        const char* name;
        gam::Biquad::Type type;
        double f0, q, probe;
    };
    // clang-format off
    const Row rows[] = {
        { "low-pass below",       gam::Biquad::lowPass,    1000, 0.707, 100 },
        { "low-pass at f0",       gam::Biquad::lowPass,    1000, 4.0,   1000 },
        { "low-pass above",       gam::Biquad::lowPass,    1000, 0.707, 5000 },
        { "high-pass below",      gam::Biquad::highPass,   2000, 0.707, 300 },
        { "high-pass at f0",      gam::Biquad::highPass,   2000, 2.0,   2000 },
        { "high-pass above",      gam::Biquad::highPass,   2000, 0.707, 10000 },
        { "band-pass at f0",      gam::Biquad::bandPass,   1500, 3.0,   1500 },
        { "band-pass skirt",      gam::Biquad::bandPass,   1500, 3.0,   400 },
        { "band-pass above",      gam::Biquad::bandPass,   1500, 0.5,   8000 },
        { "notch near f0",        gam::Biquad::bandReject, 1000, 1.0,   1050 },
        { "notch below",          gam::Biquad::bandReject, 1000, 1.0,   200 },
        { "notch above",          gam::Biquad::bandReject, 1000, 1.0,   6000 },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        gam::Biquad filter (row.f0, row.q, row.type);
        // The filter is not told a rate, so the shared one has to be the 44100 used here. The
        // tolerance is absolute up to a gain of 1 and relative above it: 2e-3 at a gain of 0.5,
        // 8e-3 at a gain of 4.
        const auto expected = cookbookMagnitude (row.type, row.f0, row.q, 44100.0, row.probe);
        EXPECT_NEAR (measuredMagnitude (filter, row.probe, 44100.0), expected, 2e-3 * std::max (1.0, expected))
            << row.name;
    }
}

TEST_F (BiquadTest, GainAtTheCornerIsQForLowHighAndBandPassAndZeroForTheNotch)
{
    const double q = 2.5;

    EXPECT_NEAR (cookbookMagnitude (0, 1000, q, 44100, 1000), q, 1e-9); // sanity of the reference

    for (auto type : { gam::Biquad::lowPass, gam::Biquad::highPass, gam::Biquad::bandPass })
    {
        gam::Biquad filter (1000.0, q, type);
        EXPECT_NEAR (measuredMagnitude (filter, 1000.0, 44100.0), q, 5e-3) << "type " << type;
    }

    gam::Biquad notch (1000.0, q, gam::Biquad::bandReject);
    EXPECT_LT (measuredMagnitude (notch, 1000.0, 44100.0), 1e-3);
}

TEST_F (BiquadTest, TypeNumbersAreStable)
{
    EXPECT_EQ ((int) gam::Biquad::lowPass, 0);
    EXPECT_EQ ((int) gam::Biquad::highPass, 1);
    EXPECT_EQ ((int) gam::Biquad::bandPass, 2);
    // The notch is 4 and not 3, so the values cannot be treated as consecutive.
    EXPECT_EQ ((int) gam::Biquad::bandReject, 4);

    gam::Biquad filter;
    filter.setType (4);
    EXPECT_EQ (filter.getType(), gam::Biquad::bandReject);
}

TEST_F (BiquadTest, AngularFrequencyIsLimitedBelow3Point13)
{
    // 3.13 rad at 44100 Hz is about 21968 Hz: anything above gives the same filter.
    const gam::Biquad limit (3.13 * 44100.0 / (2.0 * pi), 0.707);

    // In the cookbook formulas alpha follows sin (w0), which vanishes at pi, here 22050 Hz, and
    // turns negative just above it. The poles would then lie on or outside the unit circle.
    // Holding w0 at 3.13 keeps alpha positive.
    for (double hz : { 22050.0, 30000.0, 1.0e6 })
    {
        const gam::Biquad above (hz, 0.707);
        EXPECT_DOUBLE_EQ (above.getB0(), limit.getB0()) << hz;
        EXPECT_DOUBLE_EQ (above.getA1(), limit.getA1()) << hz;
        EXPECT_DOUBLE_EQ (above.getA2(), limit.getA2()) << hz;
    }
}

TEST_F (BiquadTest, DirectFormTwoMatchesTheDifferenceEquation)
{
    gam::Biquad filter (3000.0, 1.3, gam::Biquad::bandPass);
    const auto b0 = filter.getB0(), b1 = filter.getB1(), b2 = filter.getB2(), a1 = filter.getA1(), a2 = filter.getA2();
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    for (int n = 0; n < 200; ++n)
    {
        const double x = (n % 7) - 3.0;
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The reference remembers past inputs and outputs while direct form two keeps its own
        // state, so the two round differently and agree only within a tolerance.
        EXPECT_NEAR (filter.process (x), y, 1e-9) << "sample " << n;
        // The older value is moved on before the newer one is overwritten.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
}

TEST_F (BiquadTest, FrequencyMayChangeEverySampleAndStaysStable)
{
    gam::Biquad filter (100.0, 10.0, gam::Biquad::lowPass);
    double biggest = 0.0;

    for (int n = 0; n < 44100; ++n)
    {
        // Sweeps between 100 and 19100 Hz about once in 6283 samples, seven times in all, so new
        // coefficients keep meeting a state built up under earlier ones.
        filter.setFrequency (100.0 + 19000.0 * (0.5 + 0.5 * std::sin (n * 0.001)));
        biggest = std::max (biggest, std::abs (filter.process (n % 2 == 0 ? 1.0 : -1.0)));
    }

    EXPECT_TRUE (std::isfinite (biggest));
    EXPECT_LT (biggest, 100.0);
}

TEST_F (BiquadTest, SilenceAfterSignalEndsInExactZeros)
{
    gam::Biquad filter (500.0, 0.707, gam::Biquad::lowPass);

    for (int n = 0; n < 1000; ++n)
        filter.process (1.0);

    double last = 1.0;

    // At 44100 Hz the poles have a radius of about 0.95, which takes a double below its normal
    // range in some 14000 samples. Rounding can then hold a denormal above zero, so an exact 0
    // asks for more than plain decay.
    for (int n = 0; n < 200000; ++n)
        last = filter.process (0.0);

    EXPECT_EQ (last, 0.0);
}

TEST_F (BiquadTest, ResetClearsTheState)
{
    gam::Biquad filter (500.0, 0.707, gam::Biquad::lowPass);
    filter.process (1.0);
    // Without this the tail of the single sample would still come out below.
    filter.reset();
    EXPECT_EQ (filter.process (0.0), 0.0);
}
