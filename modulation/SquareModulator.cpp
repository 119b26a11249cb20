/*
 * Compares the LFO phase with a threshold to give a two-level signal. updateControlRate() derives
 * the threshold from WIDTH and keeps it in shapeModifier, which the sample methods read without
 * looking at the knob.
 */
#include "modulation/SquareModulator.h"

#include "framework/processor/CvParameter.h"
#include "modulation/ModulationSlider.h"
#include "modulation/ModulatorIcon.h"

SquareModulator::SquareModulator (ModulationManager* m, ModulationComponent* owningSlot)
    : ModulatorLFO (m, owningSlot)
{
    addExtraKnob (widthSlider, "WIDTH", 0.5f,
                  "Width: This control determines the pulse width of the modulator. At 50%, the output will be high "
                  "and low for equal amounts of time.");
    finishLayout (*widthSlider);
}

SquareModulator::~SquareModulator() = default;

uint32_t SquareModulator::thresholdFor (float width) noexcept
{
    // Squeezes WIDTH around its middle so that both levels occur in a cycle even at the knob's
    // ends: 0 gives 0.01, 0.25 gives 0.255, 0.5 stays 0.5 and 1 gives 0.99.
    const auto duty = (float) ((width - 0.5f) * 0.98f + 0.5f);
    return phaseFor ((double) duty);
}

float SquareModulator::getUnipolarSample()
{
    return unipolarAt (accumulator.advance(), shapeModifier);
}

float SquareModulator::getBipolarSample()
{
    return bipolarAt (accumulator.advance(), shapeModifier);
}

void SquareModulator::getSamples (float* samples, int count, bool asBipolar)
{
    // Taken once, so the whole run is cut at the same threshold.
    const uint32_t threshold = shapeModifier;

    if (asBipolar)
        fillFromPhases (samples, count, [threshold] (uint32_t phase) { return bipolarAt (phase, threshold); });
    else
        fillFromPhases (samples, count, [threshold] (uint32_t phase) { return unipolarAt (phase, threshold); });
}

void SquareModulator::updateControlRate()
{
    ModulatorLFO::updateControlRate();
    updateShapeModifier (widthSlider->getParameter()->getScaledValue(), thresholdFor);
}

juce::Image SquareModulator::createIcon (juce::Colour colour)
{
    juce::Path path;
    path.startNewSubPath (0.0f, 50.0f);

    for (int i = 0; i < 100; ++i)
    {
        // The first and last points sit at mid height, so the outline starts and ends on the
        // centre line; between them it is high (y = 20) up to i = 50, then low (y = 80).
        const float level = (i == 0 || i >= 99) ? 0.0f : (i <= 50 ? 1.0f : -1.0f);
        path.lineTo ((float) i, 50.0f - 30.0f * level);
    }

    return ModulatorIcon::stroke (path, colour);
}
