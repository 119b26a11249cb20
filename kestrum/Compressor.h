#pragma once

#include "framework/dsp/CvDecibels.h"
#include "framework/dsp/CvStereoPair.h"
#include "framework/dsp/MeterAmplitude.h"
#include "kestrum/DelayLine.h"
#include "kestrum/Distortion.h"

/**
    A feed-forward compressor and expander with a soft knee, working in dB:
    the detector level runs through the static gain curve, the resulting gain
    is smoothed with separate attack and release times and applied to the
    input delayed by the lookahead.
*/
class Compressor : public Distortion
{
public:
    /** The longest lookahead, as far as the "Lookahead" knob reaches: the
        delay lines are sized for it and no further.
    */
    static constexpr double maximumLookaheadSeconds = 0.1;

    /** A compressor on its own, following the rate from the start. */
    Compressor (double attackSeconds, double releaseSeconds);
    ~Compressor() override;

    void sampleRateChanged() override;
    virtual void setAttack (double seconds);
    virtual void setRelease (double seconds);
    virtual CvStereoPair processStereo (CvStereoPair x);
    virtual double processMono (double x);
    virtual double getThreshold() const;

    /** The static curve for a detector level in dB, then smoothGain. */
    virtual void computeGain (double levelDb);

    /** Glides the current gain to the target: the attack time while the gain
        falls (more reduction), the release time while it rises.
    */
    virtual void smoothGain (double targetDb);

    /** The static curve for any settings, as computeGain works it out: the
        gain in dB for a detector level in dB. For displays, which draw it
        away from the audio thread.
    */
    static double gainCurveDb (double level, double thresholdDb, double kneeDb, double ratio, bool expand) noexcept
    {
        const auto halfWidth = kneeDb / 2.0;

        if (! expand)
        {
            const auto low = thresholdDb - halfWidth;

            if (level <= low)
                return 0.0;

            if (kneeDb > level - low)
            {
                const auto over = level - thresholdDb + halfWidth;
                return over * over * (1.0 / ratio - 1.0) / (2.0 * kneeDb);
            }

            return (level - thresholdDb) / ratio + thresholdDb - level;
        }

        const auto high = thresholdDb + halfWidth;

        if (level >= high)
            return 0.0;

        if (kneeDb > high - level)
        {
            const auto under = high - level;
            return -under * under * (ratio - 1.0) / (2.0 * kneeDb);
        }

        return (level - thresholdDb) * ratio + thresholdDb - level;
    }

    /** The static curve alone, for the knee points last computed. */
    double staticGainDb (double level) const noexcept
    {
        const auto t = kneeThreshold;

        if (! expand)
        {
            if (level <= kneeLow)
                return 0.0;

            if (kneeWidth > level - kneeLow)
            {
                const auto over = level - t + halfKnee;
                return over * over * (1.0 / ratio - 1.0) / doubleKnee;
            }

            return (level - t) / ratio + t - level;
        }

        if (level >= kneeHigh)
            return 0.0;

        if (kneeWidth > kneeHigh - level)
        {
            const auto under = kneeHigh - level;
            return -under * under * (ratio - 1.0) / doubleKnee;
        }

        return (level - t) * ratio + t - level;
    }

    /** computeGain for knee points already up to date with the threshold in
        force (as detectLevelDbFor leaves them).
    */
    void computeGainAt (double levelDb) noexcept { glideGainTo (staticGainDb (levelDb)); }

    /** The attack time while the gain falls, the release time while it
        rises; within 1e-6 dB of the target it lands there.
    */
    void glideGainTo (double g) noexcept
    {
        targetGainDb = g;
        const auto distance = currentGainDb - g;

        if (distance < 1.0e-6 && distance > -1.0e-6)
            currentGainDb = g;
        else
            currentGainDb = g + distance * (currentGainDb > g ? attackCoefficient : releaseCoefficient);
    }

    /** Feeds the detector meter and returns its level in dB as the gain curve
        needs it. Where the curve is flat (below the knee when compressing,
        above it when expanding) every level there gives the same gain, so a
        level safely inside that region skips the logarithm and stands for it.
    */
    double detectLevelDb (float x) noexcept { return detectLevelDbFor (x, getThreshold()); }

    /** Keeps the shortcut of levelDbForCurve clear of the logarithm's rounding. */
    static constexpr double levelShortcutMargin = 1.0e-9;

    /** detectLevelDb for a threshold the caller already knows to be the one
        in force (getThreshold ()).
    */
    double detectLevelDbFor (float x, double thresholdInForce) noexcept
    {
        detector.track (x);

        if (thresholdInForce != kneeThreshold)
            updateKneePoints();

        return levelDbForCurve (detector.getLevel());
    }

    /** A detector level in dB as the gain curve needs it, for knee points up
        to date with the threshold in force.
    */
    double levelDbForCurve (double level) const noexcept
    {
        // Below the meter's floor of -120 dB levels no longer read lower, so no shortcut.
        constexpr double margin = levelShortcutMargin;

        if (! expand && kneeLow > CvDecibels::floorDb && level < kneeLowLinear * (1.0 - margin))
            return kneeLow;

        if (expand && level > kneeHighLinear * (1.0 + margin))
            return kneeHigh;

        return CvDecibels::gainToDb (level);
    }

    /** True when a detector fed digital silence would leave the meter and the
        gain where they are, once the gain has landed on its target (within
        the 1e-6 dB that makes it land in one step), for knee points up to
        date with the threshold in force.
    */
    bool restsOnSilence() const noexcept
    {
        const auto distance = currentGainDb - staticGainDb (levelDbForCurve (0.0));
        return detector.getLevel() == 0.0 && detector.getLastInput() == 0.0 && distance < 1.0e-6 && distance > -1.0e-6;
    }

    /** Where any number of silent samples leave a detector that restsOnSilence. */
    void settleOnSilence() noexcept
    {
        detector.setTrackedState (0.0, 0.0);
        currentGainDb = targetGainDb = staticGainDb (levelDbForCurve (0.0));
    }

    void setThreshold (double db) noexcept { threshold = db; }
    void setRatio (double newRatio) noexcept { ratio = newRatio; }
    void setExpand (bool shouldExpand) noexcept { expand = shouldExpand; }

    /** Sets the knee width and recomputes the knee points. */
    void setKnee (double widthDb) noexcept;

    /** Knee points for the effective threshold (getThreshold). */
    void updateKneePoints() noexcept;
    void updateKneePointsIfThresholdMoved() noexcept;

    double getRawThreshold() const noexcept { return threshold; }
    double getRatio() const noexcept { return ratio; }
    double getKnee() const noexcept { return kneeWidth; }
    bool isExpanding() const noexcept { return expand; }
    double getAttackTime() const noexcept { return attackSeconds; }
    double getReleaseTime() const noexcept { return releaseSeconds; }
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    double getTargetGainDb() const noexcept { return targetGainDb; }
    double getCurrentGainDb() const noexcept { return currentGainDb; }

    /** exp (ln 0.01 / (seconds x rate)): 1 % of a step left after the time;
        0 (an instant step) for a time that is not above 0.
    */
    static double coefficientFor (double seconds, double sampleRate) noexcept;

    MeterAmplitude detector { 0.2 };
    DelayLine delayLeft;
    DelayLine delayRight;

protected:
    /** For derived classes, which start observing the rate themselves once
        they are whole.
    */
    struct DerivedConstruction
    {
    };
    /** lookaheadLineSeconds: the longest delay the lines must hold (0 for a
        class that never delays).
    */
    Compressor (double attackSeconds, double releaseSeconds, DerivedConstruction,
                double lookaheadLineSeconds = maximumLookaheadSeconds);

    /** lin (current gain), recomputed only when the gain has moved. */
    double currentLinearGain() noexcept
    {
        if (currentGainDb != linearGainFor)
        {
            linearGainFor = currentGainDb;
            linearGain = CvDecibels::dbToGain (currentGainDb);
        }

        return linearGain;
    }

    double targetGainDb = 0.0;
    double currentGainDb = 0.0;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double threshold = 0.0;
    double ratio = 1.0;
    double kneeWidth = 0.0;
    double attackSeconds;
    double releaseSeconds;
    double halfKnee = 0.0, doubleKnee = 0.0, kneeLow = 0.0, kneeHigh = 0.0;
    double kneeThreshold = 0.0;
    bool expand = false;
    double kneeLowLinear = 1.0, kneeHighLinear = 1.0;

private:
    double linearGainFor = 0.0;
    double linearGain = 1.0;
};
