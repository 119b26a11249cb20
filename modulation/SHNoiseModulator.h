#pragma once

#include "framework/dsp/CvParameterSmoother.h"
#include "gam/RNGLinCon.h"
#include "modulation/ModulatorLFO.h"

// "S+H Noise": a new random value at every cycle of its clock, held, and
// glided to as fast as SLEW allows. Its clock runs beside the LFO phase,
// which it never advances.
class SHNoiseModulator : public ModulatorLFO
{
public:
    SHNoiseModulator (ModulationManager* manager, ModulationComponent* slot);
    ~SHNoiseModulator() override;

    juce::Image createIcon (juce::Colour colour) override;
    float getUnipolarSample() override;
    float getBipolarSample() override;
    void getSamples (float* samples, int count, bool asBipolar) override;
    juce::String getTypeKey() const override { return "shnoise"; }
    void resetPhase() override;
    void updateControlRate() override;
    void updatePhaseOffset() override;

    float getHeldValue() const noexcept { return heldValue; }
    gam::Accum& getClock() noexcept { return clock; }
    const CvParameterSmoother& getSmoother() const noexcept { return smoother; }
    void seed (uint32_t newSeed) noexcept { generator.seed (newSeed); }

private:
    // The output of a smoothed held value h in -1..1.
    static float unipolarOf (float h) noexcept { return (h + 1.0f) * 0.5f; }
    static float bipolarOf (float h) noexcept { return h * 0.5f; }

    float nextSmoothedValue() noexcept;
    void drawValue() noexcept;

    std::unique_ptr<ModulationSlider> slewSlider;
    gam::Accum clock { 440.0f, 0.0 };
    gam::RNGLinCon generator;
    float heldValue = 0.0f;
    float periodSeconds = 0.0f;
    CvParameterSmoother smoother { 0.0, 0.0 };
    RateMemo clockMemo;
    double glideSamplesSeen = std::numeric_limits<double>::quiet_NaN();
    double coefficientSeen = 0.0;
};
