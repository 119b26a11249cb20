#pragma once

#include <algorithm>

/**
    How Pendrel turns a normalised delay value into a time. The delay channels
    and the texts a host shows both go through these, so a label always names
    the time that plays: in particular the tempo-division index is taken in
    double precision on both sides, because a single-precision product rounds
    values just below a division boundary (0.35f x 20) up to the next one.
*/
namespace PendrelDelayTimes
{
    constexpr float minimumSeconds = 0.005f;
    constexpr float maximumSeconds = 10.0f;

    /** The tempo division of a normalised value: int (20 v), truncated. */
    inline int getDivisionIndex (float normalised) noexcept
    {
        return (int) ((double) normalised * 20.0);
    }

    /** The signed cube curve of an offset: v^3 x 10 s (single precision). */
    inline float getOffsetSeconds (float normalised) noexcept
    {
        return normalised * normalised * normalised * 10.0f;
    }

    /** The free time curve: v^3 x 10 + 0.005 s (single precision), not yet limited. */
    inline float getFreeSeconds (float normalised) noexcept
    {
        return getOffsetSeconds (normalised) + minimumSeconds;
    }

    /** Above 10 s gives 10 s, anything else at least 5 ms (not-a-number too). */
    inline float limitSeconds (float seconds) noexcept
    {
        return seconds > maximumSeconds ? maximumSeconds : std::max (minimumSeconds, seconds);
    }
}
