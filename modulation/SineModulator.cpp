/*
 * Reads the sine-like shape straight from the LFO phase, with no shape control of its own. Single
 * samples and runs share the same two shape functions, so they agree for equal phases.
 */
#include "modulation/SineModulator.h"

#include "modulation/ModulatorIcon.h"

#include <cmath>

SineModulator::SineModulator (ModulationManager* m, ModulationComponent* owningSlot)
    : ModulatorLFO (m, owningSlot)
{
    // With no extra knob added, the inherited phase knob is the one passed on.
    finishLayout (*phaseSlider);
}

float SineModulator::getUnipolarSample()
{
    return unipolarAt (accumulator.advance());
}

float SineModulator::getBipolarSample()
{
    return bipolarAt (accumulator.advance());
}

void SineModulator::getSamples (float* samples, int count, bool asBipolar)
{
    if (asBipolar)
        fillFromPhases (samples, count, [] (uint32_t phase) { return bipolarAt (phase); });
    else
        fillFromPhases (samples, count, [] (uint32_t phase) { return unipolarAt (phase); });
}

juce::Image SineModulator::createIcon (juce::Colour colour)
{
    juce::Path path;
    path.startNewSubPath (0.0f, 50.0f);

    // The offset of about half a turn makes the curve climb first, as y grows downwards.
    for (int i = 0; i < 100; ++i)
        path.lineTo ((float) i, 50.0f + 30.0f * std::sin ((float) i / 100.0f * 3.147f * 2.0f + 3.145f));

    return ModulatorIcon::stroke (path, colour);
}
