/*
 * Shapes the LFO phase into a line that rises to a turning point and falls back.
 * updateControlRate() turns SHAPE into that point and keeps it in shapeModifier; the sample
 * methods only read it, so a knob change is heard from the next control update on.
 */
#include "modulation/SawModulator.h"

#include "framework/processor/CvParameter.h"
#include "modulation/ModulationSlider.h"
#include "modulation/ModulatorIcon.h"

SawModulator::SawModulator (ModulationManager* m, ModulationComponent* owningSlot)
    : ModulatorLFO (m, owningSlot)
{
    // Has to come before finishLayout(), which dereferences shapeSlider.
    addExtraKnob (shapeSlider, "SHAPE", 0.5f,
                  "Shape: This control determines the shape of the modulator's output, from ramp, to triangle, to "
                  "saw, and then (at the very end) to ramp again. 0.0 = ramp, 0.5 = triangle, 0.98 = saw, 1.0 = ramp "
                  "(again). It transitions smoothly to ramp at the very end to avoid abrupt direction flips when "
                  "smoothly modulating this control.");
    finishLayout (*shapeSlider);
}

SawModulator::~SawModulator() = default;

uint32_t SawModulator::modifierFor (float shape) noexcept
{
    double k = shape;

    // The ends become a one-per-mille rise, so SHAPE 1 is the ramp of SHAPE 0.
    if (k < 0.0001 || k > 0.9999)
        k = 0.001;

    // The result is the share of the cycle spent rising: 0.5 peaks midway, 0.98 leaves a short
    // fall.
    return phaseFor (k);
}

float SawModulator::lineAt (uint32_t phase, uint32_t turningPoint) noexcept
{
    // The limits keep e above 0 and below 2; at either value the divisor (2 - e) * e would be 0.
    const uint32_t m = juce::jlimit (512u, 0xffefffffu, turningPoint);
    constexpr float unitsPerHalfCycle = 4194304.0f; // 2^22

    // The difference of two parabolas, one delayed by m, is piecewise linear, so no branch on the
    // turning point is needed. The unsigned subtraction wraps for phases before m. With m at a
    // quarter cycle, phase 0 gives c = -0.5, d = 1 and -0.75 / 0.75 = -1; phase m gives c = 1, d =
    // 0.5 and 0.75 / 0.75 = 1.
    const float c = 1.0f - (float) top23 (phase - m) / unitsPerHalfCycle;
    const float d = 1.0f - (float) top23 (phase) / unitsPerHalfCycle;
    const float e = (float) top23 (m) / unitsPerHalfCycle;

    return (c * c - d * d) / ((2.0f - e) * e);
}

float SawModulator::getUnipolarSample()
{
    return unipolarAt (accumulator.advance(), shapeModifier);
}

float SawModulator::getBipolarSample()
{
    return bipolarAt (accumulator.advance(), shapeModifier);
}

void SawModulator::getSamples (float* samples, int count, bool asBipolar)
{
    const uint32_t turningPoint = shapeModifier;

    if (asBipolar)
        fillFromPhases (samples, count, [turningPoint] (uint32_t phase) { return bipolarAt (phase, turningPoint); });
    else
        fillFromPhases (samples, count, [turningPoint] (uint32_t phase) { return unipolarAt (phase, turningPoint); });
}

void SawModulator::updateControlRate()
{
    ModulatorLFO::updateControlRate();
    updateShapeModifier (shapeSlider->getParameter()->getScaledValue(), modifierFor);
}

juce::Image SawModulator::createIcon (juce::Colour colour)
{
    juce::Path path;
    path.startNewSubPath (0.0f, 50.0f);

    // The offset of 25 makes the first point 80 - 30 = 50, level with the start; the jumps fall at
    // i = 23 and 71.
    for (int i = 0; i < 100; ++i)
        path.lineTo ((float) i, 80.0f - 1.2f * (float) ((i + 25) % 48));

    return ModulatorIcon::stroke (path, colour);
}
