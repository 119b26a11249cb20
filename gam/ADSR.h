#pragma once

namespace gam
{

    /**
    A three-segment envelope (attack, decay, release) with a sustain point.

    Segment i runs from a start value to levels[i + 1] over N samples,
    N = int (length * shared rate) taken when the segment starts, along
    a + (b - a) (1 - e^(c n / N)) / (1 - e^c) for n = 0 .. N - 1, so its first
    sample is its start value. A curvature c whose magnitude is below 1e-5
    counts as +-1e-5 (nearly straight); negative c moves fast first. While the
    stage equals the sustain point and the envelope is not released, the
    output holds levels[sustain point]; after the last segment it holds the
    end level. A segment of no samples is skipped. Stages: 0 .. 2 segments,
    3 done; -1 before the first segment after reset().
*/
    class ADSR
    {
    public:
        static constexpr int numSegments = 3;
        static constexpr int doneStage = numSegments;

        /** Levels start 0, peak, sustain, end 0; sustain point 2; all three
        segments with the same curvature. Starts done, reading 0.
    */
        ADSR (double attackSeconds = 0.01, double decaySeconds = 0.1, double releaseSeconds = 1.0,
              float peakLevel = 1.0f, float sustainLevel = 0.7f, float curvature = -4.0f);

        /** The next output sample. Inline: the modulation pass asks for it once
        per sample for every envelope of the rack.
    */
        float next() noexcept
        {
            for (;;)
            {
                if (stage >= doneStage)
                    return levels[numSegments];

                if (stage == sustainPoint && ! released)
                    return levels[sustainPoint];

                if (position < segmentLength)
                {
                    curveValue = curveStart + curveScale * (1.0 - curveExp);
                    curveExp *= curveGrowth;
                    ++position;
                    return (float) curveValue;
                }

                advanceStage();
            }
        }

        /** What count calls of next() give, into out. Returns how many of those
        samples began with the envelope not done; once done it stays done, so
        they are the first ones.
    */
        int render (float* out, int count) noexcept;

        /** How many samples the envelope has left on its present segment's
        curve before anything else happens: 0 while it holds a level, is done
        or stands between segments.
    */
        int getCurveSamplesLeft() const noexcept
        {
            const bool onCurve = stage >= 0 && stage < doneStage && ! isSustaining();
            return onCurve && position < segmentLength ? segmentLength - position : 0;
        }

        /** count samples of several envelopes' curves, outs[e] for envelopes[e],
        each with at least count samples left on its curve. One loop steps
        them side by side: each curve's step waits for its own last one, and
        the others' steps fill that wait. Each envelope's arithmetic is that
        of render, sample for sample.
    */
        static void renderCurves (ADSR* const* envelopes, float* const* outs, int numEnvelopes, int count) noexcept;

        /** New lengths and curvatures apply from the next segment start. */
        void setLengths (double attackSeconds, double decaySeconds, double releaseSeconds) noexcept;
        void setLength (int segment, double seconds) noexcept;
        void setCurvatures (float attackCurvature, float decayCurvature, float releaseCurvature) noexcept;
        void setCurvature (int segment, float curvature) noexcept;

        /** levels[0] .. levels[3]. */
        void setLevels (float start, float peak, float sustain, float end) noexcept;

        /** The level held at the sustain point; a change shows at once while
        sustaining.
    */
        void setSustain (float level) noexcept { levels[sustainPoint] = level; }

        /** The stage at which the envelope holds until released (0 .. 2). */
        void setSustainPoint (int stage) noexcept;

        /** Starts the first segment from the value the envelope puts out
        (a held sustain or end level included) and re-arms the sustain point.
    */
        void softRestart() noexcept;

        /** Back to before the first segment: the next sample starts segment 0
        from levels[0]; the sustain point is re-armed.
    */
        void reset() noexcept;

        /** Jumps to the sustain stage and runs from the value the envelope
        puts out through the remaining segments. Nothing when already released.
    */
        void release() noexcept;

        bool isDone() const noexcept { return stage >= doneStage; }
        bool isReleased() const noexcept { return released; }
        bool isSustaining() const noexcept { return stage == sustainPoint && ! released; }
        int getStage() const noexcept { return stage; }
        int getSustainPoint() const noexcept { return sustainPoint; }
        int getPosition() const noexcept { return position; }
        int getSegmentLength() const noexcept { return segmentLength; }

        /** Where the curve stands: the last value its segment produced, or
        the start of a segment that has produced none yet.
    */
        float getValue() const noexcept { return (float) curveValue; }

        double getLength (int segment) const noexcept { return lengths[segment]; }
        float getCurvature (int segment) const noexcept { return curvatures[segment]; }
        float getLevel (int index) const noexcept { return levels[index]; }

    private:
        // The most curves one loop steps: more would not fit the registers.
        static constexpr int maxLanes = 4;

        template <int lanes>
        static void renderCurveLanes (ADSR* const* envelopes, float* const* outs, int count) noexcept;

        void beginSegment (int segment, double startValue) noexcept;
        void advanceStage() noexcept;
        double presentValue() const noexcept;

        double lengths[numSegments];
        float curvatures[numSegments];
        float levels[numSegments + 1];

        int sustainPoint = 2;
        bool released = false;
        int stage = doneStage;
        int position = 0, segmentLength = 0;

        double curveValue = 0.0;
        double curveStart = 0.0, curveScale = 0.0;
        double curveExp = 1.0, curveGrowth = 1.0;
    };

} // namespace gam
