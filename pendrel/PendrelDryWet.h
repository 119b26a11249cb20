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
    double processMono (double dry, double wet) noexcept
    {
        return mix (mixSmoother.getNextValue(), wet, dry);
    }

    /** One smoother step; both channels with the same mix. */
    CvStereoPair processStereo (CvStereoPair dry, CvStereoPair wet) noexcept
    {
        const auto m = mixSmoother.getNextValue();
        return { mix (m, wet.left, dry.left), mix (m, wet.right, dry.right) };
    }

    /** The mix law, in double precision. */
    double mix (double m, double wet, double dry) const noexcept
    {
        if (equalLoudness)
            return wet * std::clamp (2.0 * m, 0.0, 1.0) + dry * std::clamp (2.0 - 2.0 * m, 0.0, 1.0);

        return (1.0 - m) * dry + m * wet;
    }

    CvParameterSmoother mixSmoother;
    bool equalLoudness = false;
};
