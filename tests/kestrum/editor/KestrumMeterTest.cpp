/*
 * Drives two level meters without their timers and checks what they report and paint. Each test
 * writes linear gains into the shared readings, calls the timer callback by hand, then reads
 * levels or takes a snapshot. That order matters, because a meter takes a published level over at
 * its next callback. Levels come back as fractions of an 80 dB scale, with 0 at the bottom.
 */
#include "kestrum/KestrumMeter.h"
#include "tests/kestrum/editor/KestrumDisplayTestSupport.h"

namespace
{
    using namespace KestrumDisplayTestSupport;

    // The editor's two meters, stepped by hand: their own timers stay off.
    struct MeterTest : public ::testing::Test
    {
        MeterTest()
        {
            for (auto* meter : { &input, &output })
            {
                meter->stopTimer();
                meter->setBounds (0, 0, width, height);
            }
        }

        void publish (KestrumEngineReadings::Level level, double db) { readings.setLevel (level, gainFor (db)); }

        static constexpr int width = 7;
        static constexpr int height = 232;
        // The scheme and readings are declared before the meters because the meters' initialisers
        // refer to them, and members are destroyed in reverse order.
        CvColourScheme scheme = darkScheme();
        KestrumEngineReadings readings;
        KestrumMeter input { &scheme, readings, KestrumEngineReadings::inputLeft, KestrumEngineReadings::inputRight };
        KestrumMeter output { &scheme, readings, KestrumEngineReadings::outputLeft,
                              KestrumEngineReadings::outputRight };
    };

    TEST_F (MeterTest, HoldsAPeakForSeventyThreeTicksThenFalls)
    {
        // The expected value is (-12 + 80) / 80 = 0.85; the -6 dB further down gives 74 / 80 =
        // 0.925 the same way.
        publish (KestrumEngineReadings::inputLeft, -12.0);
        input.hiResTimerCallback();
        EXPECT_NEAR (input.getCurrentLevel (KestrumMeter::left), 0.85f, 1.0e-5f) << "-12 dB on the 80 dB scale";
        EXPECT_NEAR (input.getHeldLevel (KestrumMeter::left), 0.85f, 1.0e-5f);

        publish (KestrumEngineReadings::inputLeft, -120.0);

        // The callback that caught the peak is not counted, so the hold lasts holdTicks further
        // callbacks and the first fall comes on the one after them.
        for (int tick = 1; tick <= KestrumMeter::holdTicks; ++tick)
        {
            input.hiResTimerCallback();
            ASSERT_NEAR (input.getHeldLevel (KestrumMeter::left), 0.85f, 1.0e-5f) << "held at tick " << tick;
        }

        EXPECT_EQ (input.getCurrentLevel (KestrumMeter::left), 0.0f) << "silence reads the bottom";

        for (int fall = 1; fall <= 3; ++fall)
        {
            input.hiResTimerCallback();
            EXPECT_NEAR (input.getHeldLevel (KestrumMeter::left), 0.85f - (float) fall * KestrumMeter::fallPerTick,
                         1.0e-5f)
                << "fall " << fall;
        }

        publish (KestrumEngineReadings::inputLeft, -6.0);
        input.hiResTimerCallback();
        EXPECT_NEAR (input.getHeldLevel (KestrumMeter::left), 0.925f, 1.0e-5f) << "a new peak takes over at once";
        EXPECT_EQ (input.getHeldLevel (KestrumMeter::right), 0.0f) << "the right side heard nothing";
    }

    TEST_F (MeterTest, BarTopFollowsTheZoom)
    {
        struct Case
        {
            float zoom;
            float barTop; // for a steady -12 dB
        };

        publish (KestrumEngineReadings::outputLeft, -12.0);
        output.hiResTimerCallback();

        // At zoom 1 the bar starts 12 / 80 of the way down, 0.15 x 232 = 34.8. At zoom 5 the
        // height spans 16 dB, so it starts at 12 / 16, or 174. No callback runs between the zooms.
        for (const auto& c : { Case { 1.0f, height * 0.15f }, Case { 5.0f, height * 0.75f } })
        {
            output.setZoom (c.zoom);
            EXPECT_NEAR (KestrumMeter::levelToY (0.85f, c.zoom, height), c.barTop, 1.0e-3f) << "zoom " << c.zoom;

            const auto image = snapshot (output, "meter-zoom-" + juce::String (c.zoom));
            // Sampling four pixels to either side of the rounded top, rows 39 and 31 at zoom 1,
            // stays clear of the blended edge row.
            const auto top = juce::roundToInt (c.barTop);
            const auto bar = over (scheme.getBackgroundColour(), juce::Colour (KestrumMeter::outputBarColour), 0.8f);
            EXPECT_TRUE (near (image.getPixelAt (3, top + 4), bar)) << "inside the bar at zoom " << c.zoom;
            EXPECT_TRUE (near (image.getPixelAt (3, top - 4), scheme.getBackgroundColour()))
                << "above the bar at zoom " << c.zoom;
        }
    }

    TEST_F (MeterTest, StereoDrawsTwoBarsWithAGap)
    {
        publish (KestrumEngineReadings::inputLeft, -6.0);
        publish (KestrumEngineReadings::inputRight, -120.0);
        input.hiResTimerCallback();

        const auto background = scheme.getBackgroundColour();
        const auto bar = over (background, scheme.getAccentColour(), 0.8f);
        // A -6 dB bar starts at about y = 17, so the middle row lies well inside it. Column 5 is
        // bar in mono and belongs to the silent right side in stereo.
        const int row = height / 2;

        auto mono = snapshot (input, "meter-mono");
        EXPECT_TRUE (near (mono.getPixelAt (5, row), bar)) << "one bar over the whole width";

        input.setStereo (true);
        auto stereo = snapshot (input, "meter-stereo");
        EXPECT_TRUE (near (stereo.getPixelAt (1, row), bar)) << "left bar";
        EXPECT_TRUE (near (stereo.getPixelAt (3, row), background)) << "the gap between the bars";
        EXPECT_TRUE (near (stereo.getPixelAt (5, row), background)) << "right bar, silent";
    }
}
