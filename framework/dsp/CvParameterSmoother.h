#pragma once

/**
    A one-pole glide towards a target: current = (current - target) *
    coefficient + target per step. After timeSeconds the remaining distance is
    1 % of the initial one (or 1/e in that mode). It follows the DSP kit's
    shared sample rate, so the time stays in seconds after a rate change.

    A plain value for the audio thread: owners write target (and, where they
    time the glide themselves, coefficient) directly and may read current.
*/
class CvParameterSmoother
{
public:
    explicit CvParameterSmoother (double startValue = 0.0, double timeInSeconds = 0.0, bool oneOverEMode = false) noexcept;

    /** target = current = startValue; then the time for the rate in force. */
    void init (double startValue, double timeInSeconds, bool oneOverEMode = false) noexcept;

    /** Recomputes the coefficient: exp (ln k / (seconds * rate)), k = 0.01 or
        0.368 in the 1/e mode; 0 (jump at once) when that count is not above 0.
    */
    void setTime (double seconds) noexcept;

    /** One step; values of magnitude below 1e-6 snap to 0 first. */
    double getNextValue() noexcept;

    double target = 0.0;
    double current = 0.0;
    double coefficient = 0.0;
    double timeSeconds = 0.0;
    float cachedRate = 0.0f;
    bool reachOneOverE = false;
};
