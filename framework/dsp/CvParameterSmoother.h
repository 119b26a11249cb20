#pragma once

#include "gam/Domain.h"

#include <cmath>

/**
    A one-pole glide towards a target: current = (current - target) *
    coefficient + target per step. After timeSeconds the remaining distance is
    1 % of the initial one (or 1/e in that mode). It follows the DSP kit's
    shared sample rate, so the time stays in seconds after a rate change.

    A plain value for the audio thread: owners write target (and, where they
    time the glide themselves, coefficient) directly and may read current.
*/
class CvParameterSmoother
{
public:
    explicit CvParameterSmoother (double startValue = 0.0, double timeInSeconds = 0.0,
                                  bool oneOverEMode = false) noexcept;

    /** target = current = startValue; then the time for the rate in force. */
    void init (double startValue, double timeInSeconds, bool oneOverEMode = false) noexcept;

    /** Recomputes the coefficient: exp (ln k / (seconds * rate)), k = 0.01 or
        0.368 in the 1/e mode; 0 (jump at once) when that count is not above 0.
    */
    void setTime (double seconds) noexcept;

    /** One step; values of magnitude below 1e-6 snap to 0 first. */
    double getNextValue() noexcept
    {
        followRate();
        return stepAtFollowedRate();
    }

    /** Takes up a change of the kit's rate, as every getNextValue does first. */
    void followRate() noexcept
    {
        const auto rate = (float) gam::Domain::getSampleRate();

        if (rate != cachedRate)
        {
            cachedRate = rate;
            setTime (timeSeconds);
        }
    }

    /** getNextValue for a caller that knows the rate has not changed since
        followRate (or getNextValue) last ran: a run of steps within one
        stretch of audio.
    */
    double stepAtFollowedRate() noexcept
    {
        if (std::abs (current) < 0.000001)
            current = 0.0;

        current = (current - target) * coefficient + target;
        return current;
    }

    /** True while a step would return the present value again, and so would
        every later one. A glide ends on its target or, with a coefficient
        near 1, a hair from it where a step no longer changes the value.
    */
    bool isStandingStill() const noexcept
    {
        if (! (current == 0.0 || std::abs (current) >= 0.000001))
            return false;

        // On the target any coefficient keeps it there; a hair from it only
        // the coefficient of the rate in force does.
        return current == target
               || ((current - target) * coefficient + target == current
                   && cachedRate == (float) gam::Domain::getSampleRate());
    }

    double target = 0.0;
    double current = 0.0;
    double coefficient = 0.0;
    double timeSeconds = 0.0;
    float cachedRate = 0.0f;
    bool reachOneOverE = false;
};
