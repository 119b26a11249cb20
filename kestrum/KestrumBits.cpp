/*
 * Sets the quantiser's depth from the colour amount before each mono sample or stereo pair, so
 * both channels share one grid.
 */
#include "kestrum/KestrumBits.h"

#include "kestrum/VantorDSP.h"

void KestrumBits::updateDepth() noexcept
{
    quantiser.setDepth (1.0f - 0.7f * (float) dsp.getColourAmount());
}

double KestrumBits::processMono (double x)
{
    updateDepth();
    return quantiser.quantise ((float) x);
}

CvStereoPair KestrumBits::processStereo (CvStereoPair x)
{
    updateDepth();
    return { quantiser.quantise ((float) x.left), quantiser.quantise ((float) x.right) };
}
