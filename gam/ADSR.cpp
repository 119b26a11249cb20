/*
 * Generates an envelope as a chain of exponential segments between levels, holding at one stage
 * until it is released. Each segment is prepared once, from the lengths, curvatures and levels set
 * at that moment, and then rendered by a running multiplication, so changed settings shape only
 * segments begun later. Held and final levels are read afresh at each render. Restart and release
 * begin a segment at the value now sounding, which keeps the output free of steps.
 */
#include "gam/ADSR.h"
#include "gam/Domain.h"

#include <algorithm>
#include <cmath>

namespace gam
{

    // Segment n runs from levels[n] to levels[n + 1], so three segments need four levels. Lengths
    // stay in seconds until a segment begins, when the sample rate of that moment applies.
    ADSR::ADSR (double attackSeconds, double decaySeconds, double releaseSeconds, float peakLevel, float sustainLevel,
                float curvature)
        : lengths { attackSeconds, decaySeconds, releaseSeconds },
          curvatures { curvature, curvature, curvature },
          levels { 0.0f, peakLevel, sustainLevel, 0.0f }
    {
    }

    void ADSR::advanceStage() noexcept
    {
        ++stage;

        if (stage < doneStage)
            beginSegment (stage, levels[stage]);
    }

    // Fills all of out and returns how many samples began with the envelope not done. With four
    // release samples left and a count of 8, four come from the curve, the fifth is the end level
    // but still counts, and the result is 5. A block ending right after the fourth leaves that
    // extra sample to the next call, so splitting blocks changes nothing.
    int ADSR::render (float* out, int count) noexcept
    {
        int notDone = 0;
        int i = 0;
        // Whether sample i began with the envelope not done: a stage that ends
        // on it still counts as sample i's.
        bool sampleStartsNotDone = stage < doneStage;

        while (i < count)
        {
            if (stage >= doneStage)
            {
                if (sampleStartsNotDone)
                {
                    out[i++] = levels[numSegments];
                    ++notDone;
                }

                std::fill (out + i, out + count, levels[numSegments]);
                return notDone;
            }

            if (stage == sustainPoint && ! released)
            {
                std::fill (out + i, out + count, levels[sustainPoint]);
                return notDone + count - i;
            }

            // One run stops at the segment's end or the block's, whichever is nearer; a segment
            // without length falls through to advanceStage.
            if (position < segmentLength)
            {
                // The same arithmetic as next(), sample for sample.
                const int n = std::min (count - i, segmentLength - position);
                ADSR* const self = this;
                float* const to = out + i;
                renderCurveLanes<1> (&self, &to, n);
                i += n;
                notDone += n;
                sampleStartsNotDone = true;
                continue;
            }

            advanceStage();
        }

        return notDone;
    }

    // The caller must ensure that every envelope has at least count samples left in its segment,
    // as nothing here checks it.
    template <int lanes>
    void ADSR::renderCurveLanes (ADSR* const* envelopes, float* const* outs, int count) noexcept
    {
        constexpr auto size = (std::size_t) lanes;
        double start[size], scale[size], exponential[size], growth[size], value[size];

        for (int e = 0; e < lanes; ++e)
        {
            const auto& envelope = *envelopes[e];
            start[e] = envelope.curveStart;
            scale[e] = envelope.curveScale;
            exponential[e] = envelope.curveExp;
            growth[e] = envelope.curveGrowth;
            value[e] = envelope.curveValue;
        }

        for (int k = 0; k < count; ++k)
        {
            for (int e = 0; e < lanes; ++e)
            {
                // The value is taken before the multiplication, so the first sample is exactly the
                // start, and the last stops one step short of the target, where the next segment
                // starts.
                value[e] = start[e] + scale[e] * (1.0 - exponential[e]);
                exponential[e] *= growth[e];
                outs[e][k] = (float) value[e];
            }
        }

        for (int e = 0; e < lanes; ++e)
        {
            auto& envelope = *envelopes[e];
            envelope.curveValue = value[e];
            envelope.curveExp = exponential[e];
            envelope.position += count;
        }
    }

    void ADSR::renderCurves (ADSR* const* envelopes, float* const* outs, int numEnvelopes, int count) noexcept
    {
        // In loops of nearly equal width (six as three and three), since a
        // narrow loop waits.
        const int numLoops = (numEnvelopes + maxLanes - 1) / maxLanes;

        for (int first = 0, loop = 0; first < numEnvelopes; ++loop)
        {
            // Dividing what remains by the loops left puts narrower loops first: with a maxLanes
            // of 4, seven envelopes run as three, then four.
            const int lanes = (numEnvelopes - first) / (numLoops - loop);

            switch (lanes)
            {
                case 1:
                    renderCurveLanes<1> (envelopes + first, outs + first, count);
                    break;
                case 2:
                    renderCurveLanes<2> (envelopes + first, outs + first, count);
                    break;
                case 3:
                    renderCurveLanes<3> (envelopes + first, outs + first, count);
                    break;
                default:
                    renderCurveLanes<maxLanes> (envelopes + first, outs + first, count);
                    break;
            }

            first += lanes;
        }
    }

    void ADSR::setLengths (double attackSeconds, double decaySeconds, double releaseSeconds) noexcept
    {
        lengths[0] = attackSeconds;
        lengths[1] = decaySeconds;
        lengths[2] = releaseSeconds;
    }

    void ADSR::setLength (int segment, double seconds) noexcept
    {
        if (segment >= 0 && segment < numSegments)
            lengths[segment] = seconds;
    }

    void ADSR::setCurvatures (float attackCurvature, float decayCurvature, float releaseCurvature) noexcept
    {
        curvatures[0] = attackCurvature;
        curvatures[1] = decayCurvature;
        curvatures[2] = releaseCurvature;
    }

    void ADSR::setCurvature (int segment, float curvature) noexcept
    {
        if (segment >= 0 && segment < numSegments)
            curvatures[segment] = curvature;
    }

    void ADSR::setLevels (float start, float peak, float sustain, float end) noexcept
    {
        levels[0] = start;
        levels[1] = peak;
        levels[2] = sustain;
        levels[3] = end;
    }

    void ADSR::setSustainPoint (int newStage) noexcept
    {
        // The stage indexes both levels and lengths, and release plays the segment of that number,
        // so it must be a real segment.
        sustainPoint = std::clamp (newStage, 0, numSegments - 1);
    }

    void ADSR::softRestart() noexcept
    {
        // Read before the flags change, since they decide which value presentValue returns. The
        // attack then takes its full length even from a level near the peak.
        const auto from = presentValue();
        released = false;
        stage = 0;
        beginSegment (0, from);
    }

    void ADSR::reset() noexcept
    {
        released = false;
        stage = -1;
        // Equal position and length make the next render advance from stage -1 to the attack,
        // starting at levels[0].
        position = segmentLength = 0;
    }

    void ADSR::release() noexcept
    {
        // A second release must not start the segment over.
        if (released)
            return;

        const auto from = presentValue();
        released = true;
        // Jumps straight to the segment after the hold, so a release during the attack skips the
        // decay.
        stage = sustainPoint;
        beginSegment (sustainPoint, from);
    }

    double ADSR::presentValue() const noexcept
    {
        // A held level is not the curve's: a decay of no length leaves the
        // curve at the attack's last sample, and a sustain level moved while
        // holding leaves it behind. Starting from the curve there would be a
        // step in the output.
        if (isDone())
            return levels[numSegments];

        if (isSustaining())
            return levels[sustainPoint];

        return curveValue;
    }

    void ADSR::beginSegment (int segment, double startValue) noexcept
    {
        const auto samples = lengths[segment] * Domain::getSampleRate();
        // Fractions are dropped: 0.0001 s at 48000 Hz is 4.8, giving 4 samples. The cap keeps the
        // conversion within int.
        segmentLength = samples > 0.0 ? (int) std::min (samples, 2147483647.0) : 0;
        position = 0;

        double c = curvatures[segment];

        // A curvature of zero would make the divisor below zero; this tiny one gives practically a
        // straight line.
        if (std::abs (c) < 1.0e-5)
            c = c < 0.0 ? -1.0e-5 : 1.0e-5;

        // Until its first sample the segment stands at its start, so that a
        // restart or release before then starts from there too.
        curveValue = startValue;
        curveStart = startValue;
        // Scaled so that the curve meets the target once curveExp reaches exp(c). From 0 to 1 in 4
        // samples with c = -4, the output is about 0, 0.644, 0.881, 0.968.
        curveScale = ((double) levels[segment + 1] - startValue) / (1.0 - std::exp (c));
        curveExp = 1.0;
        curveGrowth = segmentLength > 0 ? std::exp (c / segmentLength) : 1.0;
    }

} // namespace gam
