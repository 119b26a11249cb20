/*
 * Keeps the phase step of a linear ramp in line with its length and the shared sample rate. The
 * setters store a frequency, and updateIncrement derives the step from it, again on every rate
 * change.
 */
#include "gam/Seg.h"

#include <algorithm>

namespace gam
{

    Seg::Seg (double lengthSeconds, float start, float end, float startPhase)
        : frequencyHz (0.0),
          phase (startPhase),
          startValue (start),
          endValue (end)
    {
        setLength (lengthSeconds);
        // Comes last because onDomainChange may run on another thread from here on.
        observeDomain();
    }

    Seg::~Seg()
    {
        stopObservingDomain();
    }

    void Seg::setLength (double seconds) noexcept
    {
        instant = seconds <= 0.0;
        frequencyHz = instant ? 0.0 : 1.0 / seconds;
        updateIncrement();
    }

    void Seg::setFrequency (double hz) noexcept
    {
        instant = false;
        frequencyHz = hz;
        updateIncrement();
    }

    void Seg::updateIncrement() noexcept
    {
        // For 0.5 seconds at 44100 this is 2 / 44100, about 0.0000454. An instant segment steps by
        // a whole cycle.
        increment = instant ? 1.0f : (float) (frequencyHz / getDomainRate());
    }

    void Seg::reset (float newStartValue, float newEndValue) noexcept
    {
        startValue = newStartValue;
        endValue = newEndValue;
        phase = 0.0f;
    }

    float Seg::getValue() const noexcept
    {
        return startValue + (endValue - startValue) * std::min (phase, 1.0f);
    }

    void Seg::onDomainChange (double)
    {
        updateIncrement();
    }

} // namespace gam
