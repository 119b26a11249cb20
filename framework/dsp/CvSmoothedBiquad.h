#pragma once

#include "framework/dsp/CvFadeRamp.h"
#include "framework/dsp/CvParameterSmoother.h"
#include "framework/dsp/CvStereoPair.h"
#include "gam/Biquad.h"

/**
    A pair of biquads (left, right) whose cut-off glides (0.05 s, 1 % mode)
    and whose output cross-fades between the dry and the filtered signal for
    0.01 s whenever the filter is switched on or off. Starts on, at 20000 Hz,
    Q 0.707. Owners may change the biquads' type and Q directly. Audio thread
    only.
*/
class CvSmoothedBiquad
{
public:
    /** type: gam::Biquad::Type as a number (0 low-pass, 1 high-pass,
        2 band-pass, 4 band-reject).
    */
    explicit CvSmoothedBiquad (int type = gam::Biquad::lowPass);

    void setActive (bool shouldBeActive) noexcept;
    bool isActive() const noexcept { return active; }

    /** The cut-off glides to hz. */
    void setCutoff (double hz) noexcept { cutoff.target = hz; }

    /** Both biquads, keeping cut-off and Q / cut-off and type. */
    void setType (int type) noexcept;
    void setResonance (double q) noexcept;

    /** Clears both biquads' state. */
    void clearState() noexcept;

    /** One cut-off step, the left biquad, then the dry/filtered fade. */
    float processSample (float x) noexcept
    {
        filterLeft.setFrequency (cutoff.getNextValue());
        const auto y = (float) filterLeft.process ((double) x);
        return fade.mix (x, y);
    }

    /** Two cut-off steps (one per channel), both biquads, one fade step. */
    CvStereoPair processStereo (CvStereoPair x) noexcept
    {
        filterLeft.setFrequency (cutoff.getNextValue());
        filterRight.setFrequency (cutoff.getNextValue());
        const CvStereoPair filtered { filterLeft.process (x.left), filterRight.process (x.right) };
        return fade.mixStereo (x, filtered);
    }

    /** True while every step gives the same coefficients and mix: the fade is
        over, the cut-off stands still and both biquads already use it at the
        rate in force.
    */
    bool isStandingStill() const noexcept
    {
        return fade.isFinished() && cutoff.isStandingStill() && filterLeft.getFrequency() == cutoff.current
               && filterRight.getFrequency() == cutoff.current
               && filterLeft.getDomainRate() == filterLeft.getCoefficientRate()
               && filterRight.getDomainRate() == filterRight.getCoefficientRate();
    }

    gam::Biquad filterLeft, filterRight;
    CvParameterSmoother cutoff;
    CvFadeRamp fade;
    bool active = false;
};
