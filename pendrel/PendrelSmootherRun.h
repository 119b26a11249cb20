#pragma once

#include "framework/dsp/CvParameterSmoother.h"
#include "gam/Domain.h"

#include <cmath>

/**
    Steps a CvParameterSmoother through a run of samples with the arithmetic
    of its getNextValue, for loops that take a whole run between two parameter
    readings. The rate is looked at once per run: it only changes when some
    instance is prepared.

    A step depends on nothing but the value it starts from, so a step that
    leaves the value as it was leaves it there for good: from then on the run
    repeats it without stepping. A glide in double precision usually ends so,
    a few units in the last place short of its target.
*/
namespace PendrelSmootherRun
{
    /** Steps the smoother numSamples times and leaves it where the last step
        stands. True when every step gives the same value: then only
        values[0] is written. Otherwise values holds all of them.
    */
    inline bool advance (CvParameterSmoother& smoother, double* values, int numSamples) noexcept
    {
        const auto rate = (float) gam::Domain::getSampleRate();

        if (rate != smoother.cachedRate)
        {
            smoother.cachedRate = rate;
            smoother.setTime (smoother.timeSeconds);
        }

        const auto target = smoother.target;
        const auto coefficient = smoother.coefficient;
        auto current = smoother.current;

        for (int k = 0; k < numSamples; ++k)
        {
            const auto previous = current;

            if (std::abs (current) < 0.000001)
                current = 0.0;

            current = (current - target) * coefficient + target;
            values[k] = current;

            if (current == previous)
            {
                smoother.current = current;

                if (k <= 1)
                    return true;

                for (int rest = k + 1; rest < numSamples; ++rest)
                    values[rest] = current;

                return false;
            }
        }

        smoother.current = current;
        return numSamples <= 1;
    }
}
