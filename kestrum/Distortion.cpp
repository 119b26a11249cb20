/*
 * Works out the gain smoothers' per-step factor, 0.01^(1/100), about 0.955.
 */
#include "kestrum/Distortion.h"

#include <cmath>

Distortion::Distortion()
    : gainCoefficient (std::exp (std::log (0.01) / 100.0))
{
}

Distortion::~Distortion()
{
    stopObservingSampleRate();
}
