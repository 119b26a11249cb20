#pragma once

#include "framework/dsp/CvDoubleLanes.h"
#include "framework/dsp/CvParameterSmoother.h"
#include "gam/Domain.h"

#include <algorithm>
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
    }

    /** The gliding lanes' state in locals, two lanes to a register, stepped
        one sample at a time with the arithmetic of detail::step (each lane's
        exactly). The step from a value that snaps to 0 is the same for the
        whole run, so it is worked out once and only chosen in the rare step
        that needs it: the test of the snap does not delay the step.
    */
    template <int numLanes>
    struct Stepper
    {
        static constexpr int numPairs = (numLanes + 1) / 2;
        static constexpr auto pairs = (std::size_t) numPairs;
        CvDoubleLanes current[pairs], target[pairs], coefficient[pairs], fromZero[pairs];
        double* values[2 * pairs];

        explicit Stepper (const Lane* lanes) noexcept
        {
            for (int p = 0; p < numPairs; ++p)
            {
                // An odd lane out is paired with itself; its twin is never stored.
                const auto& a = *lanes[2 * p].smoother;
                const auto& b = *lanes[std::min (2 * p + 1, numLanes - 1)].smoother;
                current[p] = { a.current, b.current };
                target[p] = { a.target, b.target };
                coefficient[p] = { a.coefficient, b.coefficient };
                fromZero[p] = { detail::step (0.0, a.target, a.coefficient),
                                detail::step (0.0, b.target, b.coefficient) };
                values[2 * p] = lanes[2 * p].values;
                values[2 * p + 1] = lanes[std::min (2 * p + 1, numLanes - 1)].values;
            }
        }

        void step (int k) noexcept
        {
            for (int p = 0; p < numPairs; ++p)
            {
                const auto stepped = (current[p] - target[p]) * coefficient[p] + target[p];
                const auto snaps = abs (current[p]) < 0.000001;
                current[p] = snaps.any() ? select (snaps, fromZero[p], stepped) : stepped;
                values[2 * p][k] = current[p][0];

                if (2 * p + 1 < numLanes)
                    values[2 * p + 1][k] = current[p][1];
            }
        }

        void store (const Lane* lanes) const noexcept
        {
            for (int i = 0; i < numLanes; ++i)
                lanes[i].smoother->current = current[i / 2][i % 2];
        }
    };

    /** Lanes that glide for a run of numSamples: their first two steps are
        taken (they told them from lanes at rest), steps 2 .. numSamples - 1
        are still to come. Their chains of steps are independent of each
        other, and of any other loop that waits for results, which can take
        them on (stepInside) to fill its own waits; otherwise finish takes
        them all side by side.
    */
    struct Glide
    {
        Lane lanes[maxLanes];
        int numLanes = 0;
        int numSamples = 0;

        bool isDone() const noexcept { return numLanes == 0; }

        void finish() noexcept
        {
            stepInside (numSamples, [] (int) {});
        }

        /** Runs perSample (k) for k from 0 to n - 1 (n at most numSamples)
            with the remaining steps taken in the same loop, step k + 2
            beside perSample (k), then the steps the loop left: after it,
            every lane has all its values.
        */
        template <typename PerSample>
        void stepInside (int n, PerSample&& perSample) noexcept
        {
            switch (numLanes)
            {
                case 0:
                    run<0> (n, perSample);
                    break;
                case 1:
                    run<1> (n, perSample);
                    break;
                case 2:
                    run<2> (n, perSample);
                    break;
                case 3:
                    run<3> (n, perSample);
                    break;
                case 4:
                    run<4> (n, perSample);
                    break;
                case 5:
                    run<5> (n, perSample);
                    break;
                case 6:
                    run<6> (n, perSample);
                    break;
                default:
                    break;
            }

            numLanes = 0;
        }

    private:
        template <int count, typename PerSample>
        void run (int n, PerSample& perSample) noexcept
        {
            if constexpr (count == 0)
            {
                for (int k = 0; k < n; ++k)
                    perSample (k);
            }
            else
            {
                Stepper<count> stepper (lanes);
                const auto both = std::max (0, std::min (n, numSamples - 2));
                int k = 0;

                for (; k < both; ++k)
                {
                    perSample (k);
                    stepper.step (k + 2);
                }

                for (; k < n; ++k)
                    perSample (k);

                for (int s = both + 2; s < numSamples; ++s)
                    stepper.step (s);

                stepper.store (lanes);
            }
        }
    };

    /** Steps every lane's smoother twice (numLanes at most maxLanes), sets
        each lane's stands and, for one at rest, values[0]; the lanes that
        glide go into glide with the rest of their run still to step.
    */
    inline void beginSideBySide (Lane* lanes, int numLanes, int numSamples, Glide& glide) noexcept
    {
        const auto rate = (float) gam::Domain::getSampleRate();
        glide.numLanes = 0;
        glide.numSamples = numSamples;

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
                glide.lanes[glide.numLanes++] = lane;
        }
    }

    /** Steps every lane's smoother numSamples times (numLanes at most
        maxLanes) and leaves each where its last step stands, setting each
        lane's stands and values.
    */
    inline void advanceSideBySide (Lane* lanes, int numLanes, int numSamples) noexcept
    {
        Glide glide;
        beginSideBySide (lanes, numLanes, numSamples, glide);
        glide.finish();
    }
}
