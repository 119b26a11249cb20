/*
 * Sets a compressor up as an output limiter and moves its gain sample by sample: detect a level,
 * read the static curve, glide currentGainDb towards it, multiply. A stereo pair is detected on
 * its mean, and both channels take the same gain.
 */
#include "kestrum/Limiter.h"

Limiter::Limiter()
    : Compressor (0.00002, 0.5, DerivedConstruction {}, 0.0)
{
    threshold = -1.0;
    ratio = 3000.0;
    setKnee (0.0);
    detector.setPeakMode (true);
    startObservingSampleRate();
}

Limiter::~Limiter()
{
    stopObservingSampleRate();
}

void Limiter::computeGain (double levelDb)
{
    // The static curve works from cached knee points, which are refreshed once the threshold has
    // moved away from the one they were made for.
    if (getThreshold() != kneeThreshold)
        updateKneePoints();

    const auto g = staticGainDb (levelDb);
    targetGainDb = g;
    const auto distance = currentGainDb - g;

    // Within 1e-6 dB the gain lands on its target instead of creeping towards it. Further away, a
    // falling gain glides with the attack coefficient, a rising one with the release.
    if (distance < 1.0e-6 && distance > -1.0e-6)
        currentGainDb = g;
    else
        currentGainDb = g + distance * (g < currentGainDb ? attackCoefficient : releaseCoefficient);
}

double Limiter::processMono (double x)
{
    computeGain (detectLevelDb ((float) x));
    return currentLinearGain() * x;
}

CvStereoPair Limiter::processStereo (CvStereoPair x)
{
    computeGain (detectLevelDb ((float) ((x.left + x.right) / 2.0)));
    const auto k = (float) currentLinearGain();
    return { k * x.left, k * x.right };
}
