/*
 * Keeps a phase accumulator's increment in step with its frequency and the shared rate; a rate
 * change leaves the phase alone.
 */
#include "gam/Accum.h"
#include "gam/Scalar.h"

namespace gam
{

    Accum::Accum (float frequency, double startPhase)
        : hzToIncrement (phaseUnitsPerCycle / getDomainRate())
    {
        setFrequency (frequency);
        setPhase (startPhase);
        observeDomain();
    }

    Accum::~Accum()
    {
        stopObservingDomain();
    }

    void Accum::setFrequency (float frequency) noexcept
    {
        frequencyHz = frequency;
        increment = round32 ((double) frequencyHz * hzToIncrement);
    }

    void Accum::setPhase (double cycleFraction) noexcept
    {
        phase = round32 (cycleFraction * phaseUnitsPerCycle);
    }

    float Accum::getPhaseFraction() const noexcept
    {
        // Rounding to float can reach 1: 0xffffffff units give exactly 1.0.
        return (float) ((double) phase * (1.0 / phaseUnitsPerCycle));
    }

    void Accum::onDomainChange (double newSampleRate)
    {
        hzToIncrement = phaseUnitsPerCycle / newSampleRate;
        // Replaces an increment set directly with one from the stored frequency.
        increment = round32 ((double) frequencyHz * hzToIncrement);
    }

} // namespace gam
