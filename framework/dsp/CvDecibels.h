#pragma once

#include <cmath>

/**
    Level conversions at 6 dB per doubling of the amplitude, the scale every
    meter, threshold and gain of the plug-ins uses: dB(v) = 19.9315685693
    log10 (v) (19.9315685693 = 6 / log10 2), and its inverse 2^(dB / 6).
*/
namespace CvDecibels
{
    constexpr double dbPerDecade = 19.9315685693;

    /** The floor of every level that reads in dB: silence reads -120. */
    constexpr double floorDb = -120.0;

    /** dB (v) with a floor: max (dB (v), floor); 0 and negative values read
        the floor.
    */
    inline double gainToDb (double gain, double minimumDb = floorDb) noexcept
    {
        if (! (gain > 0.0))
            return minimumDb;

        // 6 log2 (v) is the same scale as 19.9315685693 log10 (v) to within
        // rounding, at half the cost: meters take it on every sample.
        const auto db = 6.0 * std::log2 (gain);
        return db > minimumDb ? db : minimumDb;
    }

    /** 10^(dB / 19.9315685693), that is 2^(dB / 6). */
    inline double dbToGain (double db) noexcept
    {
        return std::exp2 (db / 6.0);
    }
}
