#pragma once

#include "framework/dsp/CvParameterSmoother.h"
#include "framework/dsp/CvStereoPair.h"

#include <algorithm>

/**
    Mixes the dry input with the delayed signal by a smoothed mix m (0 dry
    only, 1 wet only). With the equal-loudness law the dry signal stays at full
    level up to the middle and the wet signal is at full level from the middle
    on, so at 0.5 both play at full level; without it, a plain cross-fade.
    Audio thread only.
*/
class PendrelDryWet
{
public:
    PendrelDryWet();

    void setMixTarget (double mix) noexcept { mixSmoother.target = mix; }

    /** One smoother step, then the law. */
    double processMono (double dry, double wet) noexcept { return mix (mixSmoother.getNextValue(), wet, dry); }

    /** One smoother step; both channels with the same mix. */
    CvStereoPair processStereo (CvStereoPair dry, CvStereoPair wet) noexcept
    {
        const auto m = mixSmoother.getNextValue();
        return { mix (m, wet.left, dry.left), mix (m, wet.right, dry.right) };
    }

    /** The mix law, in double precision: wet x its gain + dry x its gain. */
    double mix (double m, double wet, double dry) const noexcept
    {
        const auto gains = getGains (m);
        return wet * gains.wet + dry * gains.dry;
    }

    struct Gains
    {
        double wet, dry;
    };

    /** getGains for a run of mix values. allEqual: all are mixes[0], and
        only the first gains are written.
    */
    void getGains (const double* mixes, double* wetGains, double* dryGains, int numSamples,
                   bool allEqual) const noexcept
    {
        if (allEqual)
            numSamples = std::min (numSamples, 1);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto gains = getGains (mixes[i]);
            wetGains[i] = gains.wet;
            dryGains[i] = gains.dry;
        }
    }

    /** The law's gains at m: clamp (2m, 0, 1) and clamp (2 - 2m, 0, 1) with
        equal loudness, else m and 1 - m (the plain cross-fade
        (1 - m) dry + m wet, to the last bit).
    */
    Gains getGains (double m) const noexcept
    {
        if (equalLoudness)
            return { clamp01 (2.0 * m), clamp01 (2.0 - 2.0 * m) };

        return { m, 1.0 - m };
    }

    CvParameterSmoother mixSmoother;
    bool equalLoudness = false;

private:
    // std::clamp, written as selections of values so that loops vectorise.
    static double clamp01 (double x) noexcept
    {
        x = x < 0.0 ? 0.0 : x;
        return 1.0 < x ? 1.0 : x;
    }
};
