/*
 * Makes a stepped random signal: the clock's wrap draws a new held value, the smoother glides
 * towards it, and the result is scaled to unipolar or bipolar. Single samples and runs both go
 * through nextSmoothedValue(), so each sample taken moves the clock and the smoother on by one.
 * updateControlRate() sets the clock's rate and the glide that those samples use. The inherited
 * accumulator supplies the frequency and receives the same phase shifts as the clock.
 */
#include "modulation/SHNoiseModulator.h"

#include "framework/processor/CvParameter.h"
#include "gam/Domain.h"
#include "modulation/ModulationSlider.h"
#include "modulation/ModulatorIcon.h"

#include <cmath>

SHNoiseModulator::SHNoiseModulator (ModulationManager* m, ModulationComponent* owningSlot)
    : ModulatorLFO (m, owningSlot)
{
    addExtraKnob (slewSlider, "SLEW", 0.0f,
                  "Slew: This control determines how quickly the modulator transitions between new values. With no "
                  "slew, the new value is reached immediately (creating a random, stepped sequence). When slew is "
                  "100%, the time required to reach the new step is equal to the generation rate, meaning that the "
                  "output will always be smooth.");
    finishLayout (*slewSlider);
}

SHNoiseModulator::~SHNoiseModulator() = default;

void SHNoiseModulator::drawValue() noexcept
{
    // Until the first draw the held value is 0, the middle of the range: 0.5 unipolar, 0 bipolar.
    heldValue = signedUnit (generator.next());
}

float SHNoiseModulator::nextSmoothedValue() noexcept
{
    // Read as signed, the second half of a cycle is negative, so going from negative to
    // non-negative is the wrap: 0xf0000000 to 0x10000000 draws, 0x70000000 to 0x90000000 does not.
    // This relies on steps shorter than half a cycle.
    const uint32_t before = clock.advance();
    const uint32_t after = clock.getPhaseUnits();

    // A draw each time the clock passes the end of its cycle.
    if ((int32_t) before < 0 && (int32_t) after >= 0)
        drawValue();

    smoother.target = heldValue;
    return (float) smoother.getNextValue();
}

float SHNoiseModulator::getUnipolarSample()
{
    return unipolarOf (nextSmoothedValue());
}

float SHNoiseModulator::getBipolarSample()
{
    return bipolarOf (nextSmoothedValue());
}

void SHNoiseModulator::getSamples (float* samples, int count, bool asBipolar)
{
    // The order of the calls matters here, because each output depends on the state the previous
    // one left.
    if (asBipolar)
        for (int i = 0; i < count; ++i)
            samples[i] = bipolarOf (nextSmoothedValue());
    else
        for (int i = 0; i < count; ++i)
            samples[i] = unipolarOf (nextSmoothedValue());
}

void SHNoiseModulator::updateControlRate()
{
    updateFrequency();
    updatePhaseOffset();

    // Read after updateFrequency(), so that the clock and the glide follow the rate of this
    // update.
    const float hz = accumulator.getFrequency();
    setFrequencyOnce (clock, hz, clockMemo);
    periodSeconds = hz > 0.0f ? 1.0f / hz : 0.0f;

    // At SLEW 1 the output closes 99 % of a step within one period of the clock.
    const float slew = slewSlider->getParameter()->getScaledValue();
    // SLEW counts squared, which gives finer control of short glides: 0.5 at 1 Hz is 0.25 s, or
    // 12000 samples at 48 kHz.
    const float glideSeconds = slew * (slew * periodSeconds);
    const double glideSamples = (double) glideSeconds * gam::Domain::getSampleRate();

    // The exponential only when the glide or the coefficient moved.
    if (glideSamples != glideSamplesSeen || smoother.coefficient != coefficientSeen)
    {
        // Raised to the power of the glide's length, the coefficient gives 0.01, the part of the
        // step still left. A glide of 0, from SLEW 0 or a stopped clock, takes the other branch
        // and avoids a division by zero. glideSamplesSeen starts as NaN, which equals nothing, so
        // the first update always gets here.
        smoother.coefficient = glideSamples > 0.0 ? std::exp (std::log (0.01) / glideSamples) : 0.0;
        glideSamplesSeen = glideSamples;
        coefficientSeen = smoother.coefficient;
    }
}

void SHNoiseModulator::updatePhaseOffset()
{
    const float phase = phaseSlider->getParameter()->getModulatedValue();

    if (phase == lastPhase)
        return;

    // Only the change in PHASE is added, so the running position is kept: going from 0.25 to 0.5
    // moves both on by a quarter cycle. A shift past the end of the cycle draws nothing, as only
    // advance() is watched for the wrap.
    const uint32_t shift = phaseFor ((double) (phase - lastPhase));
    accumulator.setPhaseUnits (accumulator.getPhaseUnits() + shift);
    clock.setPhaseUnits (clock.getPhaseUnits() + shift);
    lastPhase = phase;
}

void SHNoiseModulator::resetPhase()
{
    // Unlike updatePhaseOffset(), this sets the position outright, and it draws at once instead of
    // waiting for the next wrap.
    const uint32_t start = phaseFor (phaseSlider->getParameter()->getModulatedValue());
    accumulator.setPhaseUnits (start);
    clock.setPhaseUnits (start);

    // The smoother keeps its state and glides to the new value.
    drawValue();
}

juce::Image SHNoiseModulator::createIcon (juce::Colour colour)
{
    // Four held levels, each 25 wide, joined by vertical jumps.
    const float points[][2] = { { 0, 75 },  { 0, 25 },  { 25, 25 }, { 25, 60 },  { 50, 60 },
                                { 50, 10 }, { 75, 10 }, { 75, 45 }, { 100, 45 }, { 100, 75 } };

    juce::Path path;
    path.startNewSubPath (points[0][0], points[0][1]);

    for (size_t i = 1; i < std::size (points); ++i)
        path.lineTo (points[i][0], points[i][1]);

    return ModulatorIcon::stroke (path, colour);
}
