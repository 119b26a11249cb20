/*
 * Keeps the factor that track applies per sample in step with the time and the rate; a change of
 * either leaves the level as it is.
 */
#include "framework/dsp/MeterAmplitude.h"
#include "framework/dsp/CvDecibels.h"

#include <cmath>

MeterAmplitude::MeterAmplitude (double time)
    : timeSeconds (time)
{
    updateCoefficient();
    startObservingSampleRate();
}

MeterAmplitude::~MeterAmplitude()
{
    stopObservingSampleRate();
}

void MeterAmplitude::setTime (double seconds) noexcept
{
    timeSeconds = seconds;
    updateCoefficient();
}

void MeterAmplitude::sampleRateChanged()
{
    updateCoefficient();
}

void MeterAmplitude::updateCoefficient() noexcept
{
    timeConstantSamples = rate * timeSeconds;
    // At 44100 Hz and 0.2 s, 8820 multiplications by this leave 0.01. A time of zero gives 0, so
    // track follows at once.
    coefficient = timeConstantSamples > 0.0 ? std::exp (std::log (0.01) / timeConstantSamples) : 0.0;
}

double MeterAmplitude::processSample (float x) noexcept
{
    track (x);
    levelDb = CvDecibels::gainToDb (level);
    return levelDb;
}
