/*
 * Drives the VantorDSP engine directly, without a processor, and checks its colour stages against
 * rules written out separately here. SettledEngine runs an engine for 48000 samples so that its
 * smoothed values come to rest; a Context then takes those values back from the engine and feeds
 * them to the reference rules. Waveshaping stages are compared by output, filter stages by cut-off
 * target. The last two tests follow the cross-fade ramps when the selected stage changes, and show
 * that a ramp stands still while the colour amount is 0.
 */
#include "KestrumRateFixture.h"

#include "framework/dsp/CvDecibels.h"
#include "kestrum/KestrumFilterStage.h"
#include "kestrum/VantorDSP.h"

#include <cmath>
#include <functional>

namespace
{
    using KestrumColourStageTest = KestrumRateFixture;

    // An engine with a settled colour amount, detector level and threshold.
    struct SettledEngine
    {
        SettledEngine (double colour, double detectorDb, double threshold, bool expand, int mode)
        {
            dsp.setSidechainFilter (1000.0, 0.5);
            dsp.setColourTarget (colour);
            dsp.setThreshold (threshold);
            dsp.setExpand (expand);
            dsp.setAnalysisMode (mode);
            dsp.setPeakDetection (true);
            const auto d = CvDecibels::dbToGain (detectorDb);

            // Silent audio with a constant detector value lets the colour amount and the detector
            // level settle without a signal in the audio path. Outside Amplitude mode the detector
            // gets silence too.
            for (int n = 0; n < 48000; ++n)
                dsp.processSample (0.0, mode == VantorDSP::amplitudeMode ? d : 0.0);
        }

        VantorDSP dsp;
    };

    struct Context
    {
        double c, level, threshold;
        bool expand;
        int mode;
    };

    // Each stage's rule, from its definition.
    double contrast (double x, const Context& k)
    {
        const auto a = 0.5 * std::pow (k.c, 1.5);
        const auto g = std::pow (10.0, k.level / 19.9315685693);
        auto d = 0.3 * a + 0.001;
        if (k.mode != 0)
            d *= 0.3;
        // A near-silent level would make the quotient huge, so drive is then 1. At level -6, g is
        // 0.5; with c = 0.8 in mode 0, d is about 0.108 and drive about 0.22.
        const auto drive = g <= 1e-8 ? 1.0 : d / g;
        const auto e = drive * x;
        auto h = std::sin (0.2 * std::sin (44.0 / 7.0 * e) + 11.0 / 7.0 * e);
        // Up to a = 0.2 the shaped curve is blended with the plain input. c = 0.1 gives a of about
        // 0.016, so some 92 % stays plain; c = 0.8 gives about 0.36 and takes the curve alone. At
        // a = 0.2 the factor 5 * a is 1, so there is no jump.
        if (a <= 0.2)
            h = (1 - 5 * a) * e + 5 * a * h;
        return h / drive;
    }

    double saturation (double x, const Context& k)
    {
        // The slope at 0 is 1 and the output stays within 1 / (16 * c): 0.0625 at c = 1, but 1.25
        // at c = 0.05. c must not be 0.
        return std::tanh (16 * k.c * x) / (16 * k.c);
    }

    double bitcrush (double x, const Context& k)
    {
        // Kept in float and in this order of operations, because the cases allow a tolerance of 0.
        // At c = 1 the step is about 0.0442: 0.1 / step + 0.5 is 2.76, floored to 2, which gives
        // 0.0884.
        const auto step = std::pow (0.5f, 15.0f * (1.0f - 0.7f * (float) k.c));
        return std::floor ((float) x / step + 0.5f) * step;
    }

    double beyond (const Context& k)
    {
        // The distance past the threshold as a share of 80 dB, counted downwards when expanding,
        // and 0 on the other side. -10 against -50 gives 0.5; expanding, -40 against -20 gives
        // 0.25.
        const auto u = (k.level - k.threshold) / 80.0 * (k.expand ? -1.0 : 1.0);
        return std::max (u, 0.0);
    }
} // namespace

TEST_F (KestrumColourStageTest, WaveshapingStagesFollowTheirRules)
{
    struct Case
    {
        const char* name;
        int stage;
        double colour, detectorDb;
        int mode;
        std::function<double (double, const Context&)> rule;
        double tolerance;
    };

    const Case cases[] = {
        { "Contrast, light: mostly the drive-scaled input", VantorDSP::contrastStage, 0.1, -12, 0, contrast, 1e-9 },
        { "Contrast, heavy", VantorDSP::contrastStage, 0.8, -6, 0, contrast, 1e-9 },
        { "Contrast outside Amplitude mode", VantorDSP::contrastStage, 0.8, -6, VantorDSP::brightnessMode, contrast,
          1e-9 },
        { "Saturation, full", VantorDSP::saturationStage, 1.0, -6, 0, saturation, 1e-9 },
        { "Saturation, light", VantorDSP::saturationStage, 0.05, -6, 0, saturation, 1e-9 },
        { "Bitcrush, full", VantorDSP::bitcrushStage, 1.0, -6, 0, bitcrush, 0.0 },
        { "Bitcrush, half", VantorDSP::bitcrushStage, 0.5, -6, 0, bitcrush, 0.0 },
    };

    for (const auto& c : cases)
    {
        SettledEngine engine (c.colour, c.detectorDb, -20.0, false, c.mode);
        auto& dsp = engine.dsp;
        // Read back from the engine instead of taken from the row: a settled value may only come
        // close to its target, and the 1e-9 tolerance would show the gap.
        const Context k { dsp.getColourAmount(), dsp.getDetectorLevelDb(), dsp.getThreshold(), false, c.mode };
        auto& stage = dsp.getColourStage (c.stage);

        for (const double x : { 0.1, -0.37, 0.8, 1.5, -0.002 })
            EXPECT_NEAR (stage.processMono (x), c.rule (x, k), c.tolerance) << c.name << ", x = " << x;
    }

    // Worked values: a full crush maps 0.1 to a multiple of 2^-4.5; full
    // saturation never exceeds 1/16.
    SettledEngine full (1.0, -6.0, -20.0, false, 0);
    const auto step = std::pow (2.0f, -4.5f);
    EXPECT_FLOAT_EQ ((float) full.dsp.getColourStage (VantorDSP::bitcrushStage).processMono (0.1),
                     std::floor (0.1f / step + 0.5f) * step);
    // An input of 100 drives tanh to 1; the small margin allows for a colour amount that settled
    // just short of 1.
    const auto saturated = full.dsp.getColourStage (VantorDSP::saturationStage).processMono (100.0);
    EXPECT_LE (std::abs (saturated), (1.0 + 1e-6) / 16.0);
}

TEST_F (KestrumColourStageTest, FilterStagesSetTheirCutOffFromTheirRules)
{
    struct Case
    {
        const char* name;
        int stage;
        double colour, detectorDb, threshold;
        bool expand;
        std::function<double (const Context&)> cutoff;
    };

    // At a colour of 0.5 the low-pass lands near 2.6 kHz and the high-pass near 644 Hz. The full
    // Auto HP row gives 0.5^0.8, about 0.574, and so about 11.5 kHz.
    const Case cases[] = {
        { "Low-Pass", VantorDSP::lowPassStage, 0.5, -6, -20, false,
          [] (const Context& k) { return (1 - std::pow ((float) k.c, 0.2f)) * 19980.0f + 20.0f; } },
        { "High-Pass", VantorDSP::highPassStage, 0.5, -6, -20, false,
          [] (const Context& k) { return std::pow ((float) k.c, 5.0f) * 19980.0f + 20.0f; } },
        { "Auto HP, 40 dB over, full", VantorDSP::autoHighPassStage, 1.0, -10, -50, false,
          [] (const Context&) { return std::pow (0.5, 0.8) * 19980.0 + 20.0; } },
        { "Auto HP, below threshold", VantorDSP::autoHighPassStage, 1.0, -30, -20, false,
          [] (const Context&) { return 20.0; } },
        { "Auto HP, expanding below", VantorDSP::autoHighPassStage, 0.7, -40, -20, true,
          [] (const Context& k) { return std::clamp (std::pow (beyond (k), 0.8) * k.c, 0.0, 1.0) * 19980 + 20; } },
        { "Auto LP, just over", VantorDSP::autoLowPassStage, 0.3, -19, -20, false,
          [] (const Context& k)
          { return std::clamp (1 - std::pow (3 * beyond (k), 0.05) * k.c, 0.0, 1.0) * 19980 + 20; } },
        { "Auto LP, below threshold", VantorDSP::autoLowPassStage, 1.0, -30, -20, false,
          [] (const Context&) { return 20000.0; } },
    };

    for (const auto& c : cases)
    {
        SettledEngine engine (c.colour, c.detectorDb, c.threshold, c.expand, 0);
        auto& dsp = engine.dsp;
        const Context k { dsp.getColourAmount(), dsp.getDetectorLevelDb(), dsp.getThreshold(), c.expand, 0 };
        auto& stage = dynamic_cast<KestrumFilterStage&> (dsp.getColourStage (c.stage));

        // One sample is enough to set the target. The target is compared, not the current cut-off,
        // which may still be gliding.
        stage.processMono (0.25);
        EXPECT_NEAR (stage.getFilter().cutoff.target, c.cutoff (k), 1e-2) << c.name;
    }
}

TEST_F (KestrumColourStageTest, SwitchingStagesCrossFadesOverFiftyMilliseconds)
{
    VantorDSP dsp;

    // At construction only Contrast is on: the first selection fades it in
    // from 0 and fades the six others out from fully wet.
    dsp.selectColourStage (VantorDSP::contrastStage);

    for (int i = 0; i < VantorDSP::numColourStages; ++i)
    {
        const auto& stage = dsp.getColourStage (i);
        EXPECT_EQ (stage.getSlot(), CvTransitioningEffect::Slot::crossFade) << "stage " << i;
        EXPECT_EQ (stage.getRamp().getValue(), i == 0 ? 0.0f : 1.0f) << "stage " << i;
    }

    // Switching Saturation to Low-Pass: the fading-out saturation and the
    // fading-in low-pass both act for 0.05 s, then only the low-pass does.
    dsp.selectColourStage (VantorDSP::saturationStage);
    // 4800 samples are twice the fade, so the ramps have ended before the stage is selected again
    // and its slot read.
    for (int n = 0; n < 4800; ++n)
        for (int i = 0; i < VantorDSP::numColourStages; ++i)
            dsp.getColourStage (i).runMono (0.1);

    dsp.selectColourStage (VantorDSP::saturationStage);
    EXPECT_EQ (dsp.getColourStage (VantorDSP::saturationStage).getSlot(), CvTransitioningEffect::Slot::own);

    dsp.selectColourStage (VantorDSP::lowPassStage);
    auto& saturation = dsp.getColourStage (VantorDSP::saturationStage);
    auto& lowPass = dsp.getColourStage (VantorDSP::lowPassStage);
    const auto fadeSamples = (int) (0.05 * 48000);

    for (int n = 0; n < fadeSamples + 2; ++n)
    {
        if (n >= fadeSamples)
        {
            saturation.runMono (0.1);
            lowPass.runMono (0.1);
            continue;
        }

        // Read before runMono moves the ramps on, so at n = 600 the expected values are 0.75 and
        // 0.25.
        const auto r = (double) saturation.getRamp().getValue();
        EXPECT_NEAR (r, 1.0 - (double) n / fadeSamples, 1e-4) << n;
        EXPECT_NEAR (lowPass.getRamp().getValue(), (double) n / fadeSamples, 1e-4) << n;
        EXPECT_EQ (saturation.getSlot(), CvTransitioningEffect::Slot::crossFade);
        saturation.runMono (0.1);
        lowPass.runMono (0.1);
    }

    dsp.selectColourStage (VantorDSP::lowPassStage);
    EXPECT_EQ (saturation.getSlot(), CvTransitioningEffect::Slot::passThrough);
    EXPECT_EQ (lowPass.getSlot(), CvTransitioningEffect::Slot::own);
    EXPECT_EQ (saturation.runMono (0.3), 0.3);
}

TEST_F (KestrumColourStageTest, NoColourSkipsEveryStage)
{
    // With the amount at 0 the stages (even a fade in progress) leave the
    // signal alone and their ramps stand still.
    VantorDSP dsp;
    dsp.setSidechainFilter (1000.0, 0.5);
    for (int n = 0; n < 1000; ++n) // the construction-time audition and filter fades
        dsp.processSample (0.0, 0.0);

    dsp.selectColourStage (VantorDSP::bitcrushStage);
    const auto phase = dsp.getColourStage (VantorDSP::bitcrushStage).getRamp().getPhase();

    // 4800 samples would finish a 2400-sample fade, so an unchanged phase afterwards means the
    // ramp did not move.
    for (int n = 0; n < 4800; ++n)
    {
        const auto x = 0.3 * std::sin (n * 0.01);
        // The expected value is x rounded to float and back, so the signal may lose double
        // precision on its way but nothing more.
        ASSERT_EQ (dsp.processSample (x, x), (double) (float) x) << n;
    }

    EXPECT_EQ (dsp.getColourStage (VantorDSP::bitcrushStage).getRamp().getPhase(), phase);
}
