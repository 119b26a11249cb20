/*
 * Takes one sample or stereo pair at a time through input gain, level detection, gain computation,
 * lookahead delay and output gain. computeGain turns the detector level into a target, smoothGain
 * moves the current gain towards it, and currentLinearGain then reads that gain back, so this
 * order matters. The cached coefficients and knee points have to be refreshed whenever the times,
 * sample rate, knee width or threshold change.
 */
#include "kestrum/Compressor.h"

#include "framework/dsp/CvDecibels.h"

#include <cmath>

Compressor::Compressor (double attack, double release)
    : Compressor (attack, release, DerivedConstruction {})
{
    startObservingSampleRate();
}

Compressor::Compressor (double attack, double release, DerivedConstruction, double lookaheadLineSeconds)
    : delayLeft (0.0, lookaheadLineSeconds),
      delayRight (0.0, lookaheadLineSeconds),
      attackSeconds (attack),
      releaseSeconds (release)
{
    attackCoefficient = coefficientFor (attackSeconds, rate);
    releaseCoefficient = coefficientFor (releaseSeconds, rate);
    // During construction the virtual getThreshold resolves to this class's version, so an
    // override's threshold is taken up later, when it differs from kneeThreshold.
    updateKneePoints();
}

Compressor::~Compressor()
{
    stopObservingSampleRate();
}

double Compressor::coefficientFor (double seconds, double sampleRate) noexcept
{
    const auto samples = seconds * sampleRate;
    // For 0.01 s at 48000 Hz this is 480 samples and a coefficient of about 0.99045, whose 480th
    // power is 0.01.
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
    // Read with every parameter reading; the same width needs new points only
    // when the threshold has moved.
    if (widthDb == kneeWidth)
    {
        updateKneePointsIfThresholdMoved();
        return;
    }

    kneeWidth = widthDb;
    updateKneePoints();
}

void Compressor::updateKneePoints() noexcept
{
    const auto t = getThreshold();
    halfKnee = kneeWidth / 2.0;
    doubleKnee = kneeWidth * 2.0;
    // With a threshold of -20 dB and a knee of 6 dB the points are -23 and -17; when compressing
    // at ratio 2, curve and straight line both give -1.5 dB at -17, so they join without a step.
    kneeLow = t - halfKnee;
    kneeHigh = t + halfKnee;
    kneeThreshold = t;
    kneeLowLinear = CvDecibels::dbToGain (kneeLow);
    kneeHighLinear = CvDecibels::dbToGain (kneeHigh);
}

void Compressor::updateKneePointsIfThresholdMoved() noexcept
{
    if (getThreshold() != kneeThreshold)
        updateKneePoints();
}

void Compressor::computeGain (double levelDb)
{
    if (getThreshold() != kneeThreshold)
        updateKneePoints();

    smoothGain (staticGainDb (levelDb));
}

void Compressor::smoothGain (double g)
{
    glideGainTo (g);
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
    // One gain from the mean of both channels serves left and right, which keeps the stereo
    // balance.
    computeGain (detectLevelDb ((float) ((l + r) / 2.0)));
    const auto k = (float) currentLinearGain();
    return { delayLeft.process (l) * k * outputGain.current, delayRight.process (r) * k * outputGain.current };
}
