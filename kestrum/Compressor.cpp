#include "kestrum/Compressor.h"

#include "framework/dsp/CvDecibels.h"

#include <cmath>

Compressor::Compressor (double attack, double release)
    : attackSeconds (attack),
      releaseSeconds (release)
{
    attackCoefficient = coefficientFor (attackSeconds, rate);
    releaseCoefficient = coefficientFor (releaseSeconds, rate);
    updateKneePoints();
}

Compressor::~Compressor()
{
    stopObservingSampleRate();
}

double Compressor::coefficientFor (double seconds, double sampleRate) noexcept
{
    const auto samples = seconds * sampleRate;
    return samples > 0.0 ? std::exp (std::log (0.01) / samples) : 0.0;
}

void Compressor::sampleRateChanged()
{
    attackCoefficient = coefficientFor (attackSeconds, rate);
    releaseCoefficient = coefficientFor (releaseSeconds, rate);
}

void Compressor::setAttack (double seconds)
{
    attackSeconds = seconds;
    attackCoefficient = coefficientFor (attackSeconds, rate);
}

void Compressor::setRelease (double seconds)
{
    releaseSeconds = seconds;
    releaseCoefficient = coefficientFor (releaseSeconds, rate);
}

double Compressor::getThreshold() const
{
    return threshold;
}

void Compressor::setKnee (double widthDb) noexcept
{
    kneeWidth = widthDb;
    updateKneePoints();
}

void Compressor::updateKneePoints() noexcept
{
    const auto t = getThreshold();
    halfKnee = kneeWidth / 2.0;
    doubleKnee = kneeWidth * 2.0;
    kneeLow = t - halfKnee;
    kneeHigh = t + halfKnee;
    kneeThreshold = t;
    kneeLowLinear = CvDecibels::dbToGain (kneeLow);
    kneeHighLinear = CvDecibels::dbToGain (kneeHigh);
}

double Compressor::detectLevelDb (float x) noexcept
{
    detector.track (x);
    const auto level = detector.getLevel();

    if (getThreshold() != kneeThreshold)
        updateKneePoints();

    // The margin keeps the shortcut clear of the logarithm's rounding; below
    // the meter's floor of -120 dB levels no longer read lower, so no shortcut.
    constexpr double margin = 1.0e-9;

    if (! expand && kneeLow > CvDecibels::floorDb && level < kneeLowLinear * (1.0 - margin))
        return kneeLow;

    if (expand && level > kneeHighLinear * (1.0 + margin))
        return kneeHigh;

    return CvDecibels::gainToDb (level);
}

void Compressor::updateKneePointsIfThresholdMoved() noexcept
{
    if (getThreshold() != kneeThreshold)
        updateKneePoints();
}

double Compressor::staticGainDb (double level) const noexcept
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

void Compressor::computeGain (double levelDb)
{
    if (getThreshold() != kneeThreshold)
        updateKneePoints();

    smoothGain (staticGainDb (levelDb));
}

void Compressor::smoothGain (double g)
{
    targetGainDb = g;
    const auto distance = currentGainDb - g;

    if (distance < 1.0e-6 && distance > -1.0e-6)
        currentGainDb = g;
    else
        currentGainDb = g + distance * (currentGainDb > g ? attackCoefficient : releaseCoefficient);
}

double Compressor::currentLinearGain() noexcept
{
    if (currentGainDb != linearGainFor)
    {
        linearGainFor = currentGainDb;
        linearGain = CvDecibels::dbToGain (currentGainDb);
    }

    return linearGain;
}

double Compressor::processMono (double x)
{
    stepGainSmoothers();
    const auto v = x * inputGain.current;
    computeGain (detectLevelDb ((float) v));
    return delayLeft.process (v) * currentLinearGain() * outputGain.current;
}

CvStereoPair Compressor::processStereo (CvStereoPair x)
{
    stepGainSmoothers();
    const auto l = x.left * inputGain.current;
    const auto r = x.right * inputGain.current;
    computeGain (detectLevelDb ((float) ((l + r) / 2.0)));
    const auto k = (float) currentLinearGain();
    return { delayLeft.process (l) * k * outputGain.current, delayRight.process (r) * k * outputGain.current };
}
