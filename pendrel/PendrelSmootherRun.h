#pragma once

#include "framework/dsp/CvParameterSmoother.h"
#include "gam/Domain.h"

#include <cmath>

/**
    Steps CvParameterSmoothers through a run of samples with the arithmetic
    of their getNextValue, for loops that take a whole run between two
    parameter readings. The rate is looked at once per run: it only changes
    when some instance is prepared.

    A step depends on nothing but the value it starts from, so a step that
    leaves the value as it was leaves it there for good: from then on the run
    repeats it. A glide in double precision usually ends so, a few units in
    the last place short of its target.

    Each step has to wait for the one before, so a gliding smoother alone
    leaves the processor idle most of the time; several stepped side by side
    (advanceSideBySide) fill each other's waits and cost about as much as one.
*/
namespace PendrelSmootherRun
{
    /** A smoother, where its run of values goes and, after the run, whether
        every step gave the same value: then only values[0] is written.
        Otherwise values holds all of them.
    */
    struct Lane
    {
        CvParameterSmoother* smoother;
        double* values;
        bool stands;
    };

    /** The most lanes advanceSideBySide takes at once. */
    constexpr int maxLanes = 6;

    namespace detail
    {
        inline double step (double current, double target, double coefficient) noexcept
        {
            if (std::abs (current) < 0.000001)
                current = 0.0;

            return (current - target) * coefficient + target;
        }

        // Steps from first to numSamples - 1, sample by sample, every lane
        // in turn: the lanes' chains of steps are independent, so they
        // overlap. A lane that comes to rest simply repeats its value.
        // The step from a value that snaps to 0 is the same for the whole
        // run, so it is worked out once and only chosen per step: the
        // test of the snap no longer delays the step itself.
        template <int numLanes>
        void glide (Lane* const* lanes, int first, int numSamples) noexcept
        {
            double current[numLanes], target[numLanes], coefficient[numLanes], fromZero[numLanes];
            double* values[numLanes];

            for (int i = 0; i < numLanes; ++i)
            {
                current[i] = lanes[i]->smoother->current;
                target[i] = lanes[i]->smoother->target;
                coefficient[i] = lanes[i]->smoother->coefficient;
                fromZero[i] = step (0.0, target[i], coefficient[i]);
                values[i] = lanes[i]->values;
            }

            for (int k = first; k < numSamples; ++k)
            {
                for (int i = 0; i < numLanes; ++i)
                {
                    const auto stepped = (current[i] - target[i]) * coefficient[i] + target[i];
                    current[i] = std::abs (current[i]) < 0.000001 ? fromZero[i] : stepped;
                    values[i][k] = current[i];
                }
            }

            for (int i = 0; i < numLanes; ++i)
                lanes[i]->smoother->current = current[i];
        }
    }

    /** Steps every lane's smoother numSamples times (numLanes at most
        maxLanes) and leaves each where its last step stands, setting each
        lane's stands and values.
    */
    inline void advanceSideBySide (Lane* lanes, int numLanes, int numSamples) noexcept
    {
        const auto rate = (float) gam::Domain::getSampleRate();
        Lane* gliding[maxLanes];
        int numGliding = 0;

        // The first two steps tell a smoother at rest from a gliding one;
        // only the gliding ones go on.
        for (int i = 0; i < numLanes; ++i)
        {
            auto& lane = lanes[i];
            auto& smoother = *lane.smoother;
            lane.stands = true;

            if (rate != smoother.cachedRate)
            {
                smoother.cachedRate = rate;
                smoother.setTime (smoother.timeSeconds);
            }

            if (numSamples <= 0)
                continue;

            const auto first = detail::step (smoother.current, smoother.target, smoother.coefficient);
            lane.values[0] = first;
            const auto before = smoother.current;
            smoother.current = first;

            if (first == before || numSamples == 1)
                continue;

            const auto second = detail::step (first, smoother.target, smoother.coefficient);
            lane.values[1] = second;
            smoother.current = second;

            if (second == first)
                continue;

            lane.stands = false;

            if (numSamples > 2)
                gliding[numGliding++] = &lane;
        }

        switch (numGliding)
        {
            case 1: detail::glide<1> (gliding, 2, numSamples); break;
            case 2: detail::glide<2> (gliding, 2, numSamples); break;
            case 3: detail::glide<3> (gliding, 2, numSamples); break;
            case 4: detail::glide<4> (gliding, 2, numSamples); break;
            case 5: detail::glide<5> (gliding, 2, numSamples); break;
            case 6: detail::glide<6> (gliding, 2, numSamples); break;
            default: break;
        }
    }
}
