#pragma once

#include "kestrum/Compressor.h"

/**
    The output limiter: a peak-reading compressor at -1 dB with a ratio of
    3000, a near-instant attack (20 us) and a 0.5 s release, without delay.
*/
class Limiter final : public Compressor
{
public:
    Limiter();
    ~Limiter() override;

    CvStereoPair processStereo (CvStereoPair x) override;
    double processMono (double x) override;
    void computeGain (double levelDb) override;

    /** processStereo's gain frame by frame over a stretch, its state held in
        the caller's loop: begun at the stretch's start, after which nothing
        may set the limiter until the stretch ends and the state goes back.
        The same arithmetic as processStereo, which returns a frame times the
        gain; at the top of the curve the limiter mostly rests there (0 dB, the
        level below the knee), which takes a comparison.
    */
    class Stretch
    {
    public:
        explicit Stretch (Limiter& owner) noexcept
            : limiter (owner),
              level (owner.detector.getLevel()),
              lastInput (owner.detector.getLastInput()),
              coefficient (owner.detector.getCoefficient()),
              peakMode (owner.detector.isPeakMode())
        {
            limiter.updateKneePointsIfThresholdMoved();
            restsBelow = limiter.expand || ! (limiter.kneeLow > CvDecibels::floorDb)
                             ? -1.0
                             : limiter.kneeLowLinear * (1.0 - levelShortcutMargin);
        }

        ~Stretch() { limiter.detector.setTrackedState (level, lastInput); }

        /** The gain for a frame whose channels sum to sum. */
        double nextGain (double sum) noexcept
        {
            // MeterAmplitude::track
            auto a = std::abs ((double) (float) (sum / 2.0));
            lastInput = a;

            if ((! peakMode || level > a) && ! (std::abs (level - a) < 1.0e-6))
                a = a + (level - a) * coefficient;

            level = a;

            // Below the knee the curve gives 0 dB, where a gain at 0 dB lands.
            if (level < restsBelow && limiter.currentGainDb == 0.0)
            {
                limiter.currentGainDb = limiter.targetGainDb = 0.0;
                return 1.0;
            }

            limiter.glideGainTo (limiter.staticGainDb (limiter.levelDbForCurve (level)));
            return (float) limiter.currentLinearGain();
        }

    private:
        Limiter& limiter;
        double level, lastInput;
        const double coefficient;
        const bool peakMode;
        double restsBelow;
    };
};
