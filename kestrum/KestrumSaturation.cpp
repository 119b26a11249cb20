/*
 * Refreshes the drive from the colour amount, then shapes: small samples pass at about unity gain,
 * and outputs stay within 1 / drive, 0.0625 at full amount.
 */
#include "kestrum/KestrumSaturation.h"

#include "kestrum/VantorDSP.h"

#include <cmath>

double KestrumSaturation::saturate (double x) const noexcept
{
    // At drive 0 the formula would divide by zero, so the sample passes unchanged.
    return drive > 0.0 ? std::tanh (drive * x) / drive : x;
}

double KestrumSaturation::processMono (double x)
{
    drive = 16.0 * dsp.getColourAmount();
    return saturate (x);
}

CvStereoPair KestrumSaturation::processStereo (CvStereoPair x)
{
    drive = 16.0 * dsp.getColourAmount();
    return { saturate (x.left), saturate (x.right) };
}
