#pragma once

#include <cmath>

#include "framework/dsp/CvDecibels.h"
#include "framework/dsp/SampleRate.h"

/**
    A level follower reporting decibels (6 dB per doubling, floor -120).
    Smoothed mode approaches each new magnitude exponentially in both
    directions, leaving 1 % of a step after the time; peak mode takes a rising
    magnitude at once and only falls that way. Follows SampleRate.
*/
class MeterAmplitude final : public SampleRate::Observer
{
public:
    explicit MeterAmplitude (double timeSeconds = 0.2);
    ~MeterAmplitude() override;

    /** Takes one sample; returns the new level in dB. */
    double processSample (float x) noexcept;

    /** Takes one sample without working out the dB value, for meters that
        are only read now and then: getLevelDb works it out when asked.
    */
    void track (float x) noexcept
    {
        auto a = std::abs ((double) x);
        lastInput = a;

        const auto falling = level > a;

        if ((! peakMode || falling) && ! (std::abs (level - a) < 1.0e-6))
            a = a + (level - a) * coefficient;

        level = a;
    }

    void setPeakMode (bool shouldUsePeaks) noexcept { peakMode = shouldUsePeaks; }
    bool isPeakMode() const noexcept { return peakMode; }

    /** Changes the time and recomputes the coefficient. */
    void setTime (double seconds) noexcept;
    double getTime() const noexcept { return timeSeconds; }

    double getLevel() const noexcept { return level; }
    double getLastInput() const noexcept { return lastInput; }

    /** What track works on: two meters with the same settings and the same
        state go on alike for the same samples.
    */
    struct TrackedState
    {
        double level = 0.0, lastInput = 0.0, coefficient = 0.0;
        bool peakMode = false;

        bool operator== (const TrackedState& other) const noexcept
        {
            return level == other.level && lastInput == other.lastInput && coefficient == other.coefficient
                   && peakMode == other.peakMode;
        }
    };

    TrackedState getTrackedState() const noexcept { return { level, lastInput, coefficient, peakMode }; }

    /** Sets what track leaves behind, for code that runs the same steps itself
        over a stretch of samples.
    */
    void setTrackedState (double newLevel, double newLastInput) noexcept
    {
        level = newLevel;
        lastInput = newLastInput;
    }
    double getLevelDb() const noexcept { return CvDecibels::gainToDb (level); }
    double getCoefficient() const noexcept { return coefficient; }

    /** Recomputes the coefficient for the new rate. */
    void sampleRateChanged() override;

private:
    void updateCoefficient() noexcept;

    bool peakMode = false;
    double timeConstantSamples = 0.0;
    double lastInput = 0.0;
    double level = 0.0;
    double coefficient = 0.0;
    double levelDb = -120.0;
    double timeSeconds;
};
