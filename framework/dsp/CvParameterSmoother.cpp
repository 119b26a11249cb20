/*
 * Sets up the glide by turning a time in seconds into a per-step factor.
 */
#include "framework/dsp/CvParameterSmoother.h"

#include "gam/Domain.h"

#include <cmath>

CvParameterSmoother::CvParameterSmoother (double startValue, double timeInSeconds, bool oneOverEMode) noexcept
{
    init (startValue, timeInSeconds, oneOverEMode);
}

void CvParameterSmoother::init (double startValue, double timeInSeconds, bool oneOverEMode) noexcept
{
    target = current = startValue;
    reachOneOverE = oneOverEMode;
    // Stored as float because followRate compares it with the rate cast the same way.
    cachedRate = (float) gam::Domain::getSampleRate();
    setTime (timeInSeconds);
}

void CvParameterSmoother::setTime (double seconds) noexcept
{
    timeSeconds = seconds;
    const auto steps = seconds * gam::Domain::getSampleRate();
    const auto remaining = reachOneOverE ? (double) 0.368f : 0.01;
    // For 0.01 s at 48000 Hz in the 1 % mode: 480 steps, exp (ln 0.01 / 480), about 0.9905 per
    // step.
    coefficient = steps > 0.0 ? std::exp (std::log (remaining) / steps) : 0.0;
}
