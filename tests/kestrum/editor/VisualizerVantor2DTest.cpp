/*
 * Checks the display that scrolls level and gain histories beneath a transfer curve, in numbers
 * and in pixels. The fixture publishes readings, steps the display by hand and then reads its
 * histories or takes a snapshot. An active tick adds one history entry, whereas the grid and curve
 * are repainted just when a visible setting changes. Histories and curve points are heights in
 * pixels, with 0 at the top, so smaller values are louder. Expected values come from separate
 * formulas here or from a second display fed the same readings.
 */
#include "kestrum/Compressor.h"
#include "kestrum/KestrumMeter.h"
#include "kestrum/VisualizerVantor2D.h"
#include "tests/kestrum/editor/KestrumDisplayTestSupport.h"

#include <random>
#include <vector>

namespace
{
    using namespace KestrumDisplayTestSupport;

    constexpr int size = 232;
    // One history entry covers two pixels, so 116 ticks replace a whole history.
    constexpr int historyLength = size / 2;

    // The static gain curve, from its formulas: compression above the knee's
    // lower end, expansion below its upper end, a parabola across the knee.
    double referenceGain (double level, double threshold, double knee, double ratio, bool expand)
    {
        // A knee of 0 needs no special case: the first test takes levels up to the threshold and
        // the second can then not be true, so the division by 2 * knee is not reached. The same
        // holds for the expansion half.
        if (! expand)
        {
            if (level <= threshold - knee / 2.0)
                return 0.0;

            // The parabola meets its neighbours: it is 0 at the lower end, and at the upper end it
            // gives knee / 2 * (1 / ratio - 1), the same as the straight line there.
            if (level < threshold + knee / 2.0)
                return std::pow (level - threshold + knee / 2.0, 2.0) * (1.0 / ratio - 1.0) / (2.0 * knee);

            return (level - threshold) / ratio + threshold - level;
        }

        if (level >= threshold + knee / 2.0)
            return 0.0;

        if (level > threshold - knee / 2.0)
            return -std::pow (threshold + knee / 2.0 - level, 2.0) * (ratio - 1.0) / (2.0 * knee);

        // Each dB below the threshold becomes ratio dB: at -50 dB with a threshold of -40 and a
        // ratio of 2, this is -20 - 40 + 50 = -10 dB.
        return (level - threshold) * ratio + threshold - level;
    }

    // The display as the editor shows it, stepped by hand.
    struct VisualiserTest : public ::testing::Test
    {
        VisualiserTest()
        {
            // All three timers are stopped so that entries appear just when a test asks for them;
            // a stray tick would shift the write index and the histories.
            visualiser.stopTimer();
            inputMeter.stopTimer();
            outputMeter.stopTimer();
            visualiser.setBounds (0, 0, size, size);
        }

        void publish (double detectorDb, double processedDb, double gainDb)
        {
            // The two levels are stored as linear gains and must be converted, while the gain
            // reduction is stored in dB as it is.
            readings.setLevel (KestrumEngineReadings::detector, gainFor (detectorDb));
            readings.setLevel (KestrumEngineReadings::processed, gainFor (processedDb));
            readings.setGainDb (gainDb);
        }

        void tick (int count = 1)
        {
            // Repeated ticks read the same readings again, so a count above 1 fills that many
            // entries with equal values.
            for (int i = 0; i < count; ++i)
                visualiser.hiResTimerCallback();
        }

        void setCurve (double thresholdDb, double ratio, double kneeDb, bool expand)
        {
            VisualizerVantor2D::DisplayParameters parameters;
            // The threshold travels as a fraction of the 80 dB scale, so -20 dB becomes 60 / 80 =
            // 0.75. Setting the modulated threshold to the same value leaves no modulation to
            // show. Ratio and knee go in as plain values.
            parameters.threshold = parameters.modulatedThreshold = (float) ((thresholdDb + 80.0) / 80.0);
            parameters.ratio = (float) ratio;
            parameters.kneeDb = (float) kneeDb;
            parameters.expand = expand;
            visualiser.setDisplayParameters (parameters);
        }

        // The displays keep this object's address, so a test changes the skin by assigning to it.
        // The display is declared last and therefore destroyed first, before the meters and
        // readings it uses.
        CvColourScheme scheme = darkScheme();
        KestrumEngineReadings readings;
        KestrumMeter inputMeter { &scheme, readings, KestrumEngineReadings::inputLeft,
                                  KestrumEngineReadings::inputRight };
        KestrumMeter outputMeter { &scheme, readings, KestrumEngineReadings::outputLeft,
                                   KestrumEngineReadings::outputRight };
        VisualizerVantor2D visualiser { &scheme, readings, &inputMeter, &outputMeter };
    };

    TEST (VisualizerVantor2D, LevelsMapToHeightsAtEachZoom)
    {
        struct Case
        {
            float zoom;
            double levelDb;
            float y;
        };

        // The height is -level x zoom x 232 / 80, with the level first limited to -80..0 dB. That
        // is why -100 dB stops at 232 and +6 dB at 0, while -60 dB at zoom 2 runs on to 348, past
        // the bottom edge.
        const Case cases[] = {
            { 1.0f, 0.0, 0.0f },           { 1.0f, -40.0, 116.0f }, { 1.0f, -80.0, 232.0f },
            { 1.0f, -100.0, 232.0f },      { 1.0f, 6.0, 0.0f },     { 2.0f, -20.0, 116.0f },
            { 2.0f, -40.0, 232.0f },       { 2.0f, -60.0, 348.0f }, { 3.3333333f, -12.0, 116.0f },
            { 3.3333333f, -24.0, 232.0f }, { 5.0f, -8.0, 116.0f },  { 5.0f, -12.0, 174.0f },
            { 5.0f, -16.0, 232.0f },
        };

        for (const auto& c : cases)
            EXPECT_NEAR (VisualizerVantor2D::levelToY (c.levelDb, c.zoom, (float) size), c.y, 1.0e-3f)
                << c.levelDb << " dB at zoom " << c.zoom;
    }

    TEST (VisualizerVantor2D, GridLabelsFollowTheZoom)
    {
        auto labels = [] (float zoom)
        {
            juce::StringArray texts;

            for (const auto& line : VisualizerVantor2D::gridLines (zoom))
                texts.add (line.label);

            return texts.joinIntoString (" ");
        };

        // Eight lines divide the visible range evenly: 80, 40, 24 and 16 dB give steps of 10, 5, 3
        // and 2 dB. The bottom edge has no label.
        EXPECT_EQ (labels (1.0f), "0 dB -10 -20 -30 -40 -50 -60 -70");
        EXPECT_EQ (labels (2.0f), "0 dB -5 -10 -15 -20 -25 -30 -35");
        EXPECT_EQ (labels (3.3333333f), "0 dB -3 -6 -9 -12 -15 -18 -21");
        EXPECT_EQ (labels (5.0f), "0 dB -2 -4 -6 -8 -10 -12 -14");
    }

    TEST (VisualizerVantor2D, ReadoutsTruncateBelowMinusTenAndShowADecimalAbove)
    {
        // A level converts as level x 80 - 80, so 0.95 reads -4.0. Exactly -10 dB already takes
        // the whole-number form, and -0.1 gives -88 because the read-out does not limit its input.
        EXPECT_EQ (VisualizerVantor2D::readoutText (0.85f), "-12");
        EXPECT_EQ (VisualizerVantor2D::readoutText (0.8f), "-16");
        EXPECT_EQ (VisualizerVantor2D::readoutText (0.875f), "-10");
        EXPECT_EQ (VisualizerVantor2D::readoutText (0.95f), "-4.0");
        EXPECT_EQ (VisualizerVantor2D::readoutText (1.0f), "0.0");
        EXPECT_EQ (VisualizerVantor2D::readoutText (-0.1f), "-88") << "a fallen hold reads below the scale";
    }

    TEST (VisualizerVantor2D, GainCurveMatchesItsFormulas)
    {
        // The arguments are level, threshold, knee, ratio, whereas setCurve takes the ratio before
        // the knee. Here 12 dB over the threshold becomes 12 / 4 = 3, a gain of -9 dB.
        EXPECT_NEAR (Compressor::gainCurveDb (-8.0, -20.0, 0.0, 4.0, false), -9.0, 1.0e-9);
        // At the threshold itself a 12 dB knee already acts: 6^2 x (1/4 - 1) / 24 = -1.125 dB.
        EXPECT_NEAR (Compressor::gainCurveDb (-20.0, -20.0, 12.0, 4.0, false), -1.125, 1.0e-9);
        EXPECT_NEAR (Compressor::gainCurveDb (-50.0, -40.0, 0.0, 2.0, true), -10.0, 1.0e-9);
        // On the side of the threshold that the curve leaves alone the gain must be exactly 0, so
        // there is no tolerance here or in the next check.
        EXPECT_EQ (Compressor::gainCurveDb (-30.0, -40.0, 0.0, 2.0, true), 0.0);
        EXPECT_EQ (Compressor::gainCurveDb (-30.0, -20.0, 0.0, 4.0, false), 0.0);
    }

    TEST_F (VisualiserTest, TransferCurveFollowsTheGainCurve)
    {
        struct Case
        {
            const char* name;
            double threshold, ratio, knee;
            bool expand;
            float zoom;
        };

        const Case cases[] = {
            { "compression, hard knee", -20.0, 4.0, 0.0, false, 1.0f },
            { "compression, 12 dB knee", -20.0, 4.0, 12.0, false, 1.0f },
            { "compression at 16 dB", -8.0, 8.0, 6.0, false, 5.0f },
            { "expansion, hard knee", -40.0, 2.0, 0.0, true, 1.0f },
            { "expansion, 12 dB knee", -40.0, 2.0, 12.0, true, 2.0f },
        };

        // The curve is computed at twice the component's size, with one point for each column.
        constexpr int layer = 2 * size;

        for (const auto& c : cases)
        {
            setCurve (c.threshold, c.ratio, c.knee, c.expand);
            visualiser.setZoom (c.zoom);
            const auto points = visualiser.curvePoints (layer, layer);
            ASSERT_EQ ((int) points.size(), layer) << c.name;

            const auto range = 80.0 / c.zoom;

            // 464 / 29 = 16, so the samples are evenly spaced: 5 dB apart at zoom 1 and 1 dB apart
            // at zoom 5.
            for (int column = 0; column < layer; column += 29)
            {
                const auto level = -range + range * column / layer;
                const auto gain = referenceGain (level, c.threshold, c.knee, c.ratio, c.expand);
                // Without gain this is layer - column, the 1:1 diagonal. In the first case column
                // 406 stands for -10 dB, the gain is -7.5 dB, and y = 464 - 62.5 / 80 x 464 =
                // 101.5.
                const auto y = layer - (level + gain + range) / range * layer;
                EXPECT_NEAR (points[(size_t) column].y, y, 0.01) << c.name << ", input " << level << " dB";
            }
        }
    }

    TEST_F (VisualiserTest, CurveTakesTheEnginesThresholdWhileItIsAutomatic)
    {
        setCurve (-30.0, 4.0, 0.0, false);
        readings.setThresholdDb (-13.0);
        // The tick lets the display read the engine's threshold first, so the check after it shows
        // that the value is left unused and not merely unread.
        tick();
        EXPECT_NEAR (visualiser.curveThresholdDb(), -30.0, 1.0e-4) << "the set threshold while auto is off";

        // The engine's value takes over at once, with no tick in between.
        visualiser.setAutoThreshold (true);
        EXPECT_NEAR (visualiser.curveThresholdDb(), -13.0, 1.0e-4);
    }

    TEST_F (VisualiserTest, HistoriesTakeOneEntryPerTickAndScroll)
    {
        auto at = [this] (double db) { return VisualizerVantor2D::levelToY (db, 1.0f, (float) size); };

        const auto fresh = visualiser.getHistory (VisualizerVantor2D::detectorHistory);
        ASSERT_EQ ((int) fresh.size(), historyLength) << "one entry per two pixels";
        EXPECT_EQ (fresh.front(), (float) size) << "empty histories lie on the bottom";
        EXPECT_EQ (visualiser.getHistory (VisualizerVantor2D::gainHistory).front(), 0.0f) << "no gain change: the top";

        publish (-20.0, -30.0, -6.0);
        tick();
        publish (-10.0, -25.0, -3.0);
        tick();

        const auto detector = visualiser.getHistory (VisualizerVantor2D::detectorHistory);
        const auto processed = visualiser.getHistory (VisualizerVantor2D::processedHistory);
        const auto gain = visualiser.getHistory (VisualizerVantor2D::gainHistory);
        EXPECT_EQ (visualiser.getWriteIndex(), 2);
        // Entry 114 holds -20 dB at y = 58 and entry 115 holds -10 dB at y = 29. The history is
        // read out in time order, whatever the write index is.
        EXPECT_NEAR (detector[historyLength - 2], at (-20.0), 1.0e-3f) << "oldest first: the newest two at the end";
        EXPECT_NEAR (detector[historyLength - 1], at (-10.0), 1.0e-3f);
        EXPECT_NEAR (processed[historyLength - 1], at (-25.0), 1.0e-3f);
        EXPECT_NEAR (gain[historyLength - 1], at (-3.0), 1.0e-3f);
        EXPECT_EQ (detector[0], (float) size);

        // With the first two this makes 117 ticks, one more than the history holds, so the index
        // ends at 1 and the -20 dB entry is overwritten. Nothing new was published, so the added
        // entries repeat -10 dB.
        tick (historyLength - 1);
        EXPECT_EQ (visualiser.getWriteIndex(), 1) << "the write index wraps at the history's end";
        EXPECT_NEAR (visualiser.getHistory (VisualizerVantor2D::detectorHistory)[0], at (-10.0), 1.0e-3f)
            << "the first entry written has scrolled out";
    }

    TEST_F (VisualiserTest, StepsItsMetersOnItsOwnClock)
    {
        // Made with their own timers running, as the editor makes them.
        KestrumMeter input { &scheme, readings, KestrumEngineReadings::inputLeft, KestrumEngineReadings::inputRight };
        KestrumMeter output { &scheme, readings, KestrumEngineReadings::outputLeft,
                              KestrumEngineReadings::outputRight };
        EXPECT_TRUE (input.isTimerRunning());

        // Handing the meters to the display is what stops their timers, so their running state has
        // to be checked before this line. Declared last, the display is also destroyed before the
        // meters it points to.
        VisualizerVantor2D clocked { &scheme, readings, &input, &output };
        clocked.stopTimer();
        EXPECT_FALSE (input.isTimerRunning()) << "one clock for the three displays";
        EXPECT_FALSE (output.isTimerRunning());

        readings.setLevel (KestrumEngineReadings::inputLeft, gainFor (-12.0));
        readings.setLevel (KestrumEngineReadings::outputRight, gainFor (-40.0));
        // A single callback of the display steps both meters: the output's right side reaches (-40
        // + 80) / 80 = 0.5.
        clocked.hiResTimerCallback();
        EXPECT_NEAR (input.getCurrentLevel (KestrumMeter::left), 0.85f, 1.0e-5f);
        EXPECT_NEAR (output.getHeldLevel (KestrumMeter::right), 0.5f, 1.0e-5f);
    }

    TEST_F (VisualiserTest, RestsWhileIdleOrWithTheDisplayOff)
    {
        publish (-20.0, -30.0, -6.0);
        tick();
        const auto before = visualiser.getHistory (VisualizerVantor2D::detectorHistory);

        publish (-5.0, -5.0, -1.0);
        // The new levels are published before the display goes idle, so if it still recorded
        // anything the history would differ from the copy.
        visualiser.setIdle (true);
        tick (3);
        EXPECT_EQ (visualiser.getHistory (VisualizerVantor2D::detectorHistory), before) << "idle";
        EXPECT_EQ (visualiser.getWriteIndex(), 1);

        readings.setThresholdDb (-12.0);
        tick();
        // An idle display still ticks and watches the threshold; it is the histories that stand
        // still.
        EXPECT_TRUE (visualiser.areParametersChanged()) << "a moved threshold is drawn while idle";

        visualiser.setIdle (false);
        visualiser.setDisplayEnabled (false);
        tick (3);
        EXPECT_EQ (visualiser.getHistory (VisualizerVantor2D::detectorHistory), before) << "display off";

        visualiser.setDisplayEnabled (true);
        tick();
        // The index moves from 1 to 2, so the ticks spent resting left neither entries nor gaps.
        EXPECT_EQ (visualiser.getWriteIndex(), 2) << "running again";
    }

    TEST_F (VisualiserTest, ZoomKeepsTheLevelsTheHistoriesStandFor)
    {
        publish (-10.0, -12.0, -2.0);
        tick();

        // The histories read back as heights, which mean something else at another zoom, so
        // changing it has to convert the stored entries. -10 dB moves from y = 29 to y = 145
        // without a new tick.
        visualiser.setZoom (5.0f);
        EXPECT_TRUE (visualiser.isFullRedrawPending());

        const auto last = historyLength - 1;
        EXPECT_NEAR (visualiser.getHistory (VisualizerVantor2D::detectorHistory)[last],
                     VisualizerVantor2D::levelToY (-10.0, 5.0f, (float) size), 1.0e-2f);
        EXPECT_NEAR (visualiser.getHistory (VisualizerVantor2D::processedHistory)[last],
                     VisualizerVantor2D::levelToY (-12.0, 5.0f, (float) size), 1.0e-2f);
        EXPECT_NEAR (visualiser.getHistory (VisualizerVantor2D::gainHistory)[last],
                     VisualizerVantor2D::levelToY (-2.0, 5.0f, (float) size), 1.0e-2f);

        // The levels used stay inside the 16 dB range of zoom 5, and converting back must return
        // them within a hundredth of a pixel.
        visualiser.setZoom (1.0f);
        EXPECT_NEAR (visualiser.getHistory (VisualizerVantor2D::detectorHistory)[last],
                     VisualizerVantor2D::levelToY (-10.0, 1.0f, (float) size), 1.0e-2f)
            << "and back";
    }

    TEST_F (VisualiserTest, RedrawsTheCurveOnlyForChangesThatShow)
    {
        setCurve (-20.0, 4.0, 6.0, false);
        // The counts go up when the display paints, so a first snapshot is taken to settle the
        // initial drawing before they are noted.
        snapshot (visualiser, "visualiser-curve-first");
        const auto curves = visualiser.getCurveRedrawCount();
        const auto layers = visualiser.getLayerRedrawCount();

        auto parameters = visualiser.getDisplayParameters();
        parameters.ratio += 0.005f;
        visualiser.setDisplayParameters (parameters);
        EXPECT_FALSE (visualiser.areParametersChanged()) << "ratio + 0.005";
        parameters.kneeDb += 0.005f;
        visualiser.setDisplayParameters (parameters);
        EXPECT_FALSE (visualiser.areParametersChanged()) << "knee + 0.005";

        publish (-20.0, -20.0, 0.0);
        tick (5);
        snapshot (visualiser, "visualiser-curve-running");
        EXPECT_EQ (visualiser.getCurveRedrawCount(), curves) << "running histories leave the layers alone";

        // The ratio now stands at 4.015 against the 4 that was painted. Steps too small to show
        // must be measured from the drawn state, or a slow movement would never be redrawn.
        parameters.ratio += 0.01f;
        visualiser.setDisplayParameters (parameters);
        EXPECT_TRUE (visualiser.areParametersChanged()) << "small steps add up";
        snapshot (visualiser, "visualiser-curve-ratio");
        EXPECT_EQ (visualiser.getCurveRedrawCount(), curves + 1);
        EXPECT_EQ (visualiser.getLayerRedrawCount(), layers) << "only the curve and thresholds, not the grid";

        // The display holds a pointer to this scheme and is not told of the change, so it has to
        // notice the new colours when it paints.
        scheme = lightScheme();
        snapshot (visualiser, "visualiser-curve-light");
        EXPECT_EQ (visualiser.getLayerRedrawCount(), layers + 1) << "a new skin redraws everything";
    }

    TEST_F (VisualiserTest, PaintsHistoriesCurveAndPointOnlyWithTheDisplayOn)
    {
        // The processed signal at -6 dB all along: its fill tints everything
        // below y = 17; the detector at the bottom fills nothing.
        publish (-80.0, -6.0, 0.0);
        // A full history's worth of ticks puts every entry at -6 dB, so the fill reaches across
        // the whole width.
        tick (historyLength);

        const auto black = juce::Colour (VisualizerVantor2D::darkBackground);
        const auto tint = over (black, juce::Colour (VisualizerVantor2D::processedColour), 0.2f);
        // On the 1:1 diagonal x = 150 lies at y = 232 - 150 = 82. The other point lies well below
        // the diagonal, which passes x = 100 at y = 132.
        const juce::Point<int> inFill { 100, 190 }, onCurve { 150, 82 };

        auto image = snapshot (visualiser, "visualiser-display-on");
        EXPECT_TRUE (near (image.getPixelAt (inFill.x, inFill.y), tint)) << "under the processed history";
        EXPECT_GT (image.getPixelAt (onCurve.x, onCurve.y).getBrightness(), 0.5f) << "the 1:1 curve";

        visualiser.setDisplayEnabled (false);
        image = snapshot (visualiser, "visualiser-display-off");
        EXPECT_TRUE (near (image.getPixelAt (inFill.x, inFill.y), black)) << "no histories with the display off";
        EXPECT_LT (image.getPixelAt (onCurve.x, onCurve.y).getBrightness(), 0.2f) << "no curve with the display off";

        scheme = lightScheme();
        image = snapshot (visualiser, "visualiser-display-off-light");
        EXPECT_TRUE (near (image.getPixelAt (inFill.x, inFill.y), juce::Colour (VisualizerVantor2D::lightBackground)))
            << "light skin";
    }

    // A noisy history crosses each row many times and jumps tens of pixels
    // between entries: below it, beyond its stroke, every pixel shows the
    // fill over what the display shows without it; above it, nothing; in
    // every column the stroke shows where the history passes. (A stroke's
    // mitred corner reaches past the history by up to a pixel and a half.)
    TEST_F (VisualiserTest, FillsUnderANoisyHistoryAndStrokesItAtEachScale)
    {
        setCurve (-30.0, 4.0, 0.0, false);
        publish (-80.0, -80.0, 0.0);
        tick (historyLength);
        const auto black = juce::Colour (VisualizerVantor2D::darkBackground);
        const auto pink = juce::Colour (VisualizerVantor2D::processedColour);

        // The fixed seed gives the generator the same sequence on each run, so a failure can be
        // repeated.
        std::mt19937 random (7);
        std::uniform_real_distribution<double> level (-70.0, -5.0);

        for (int i = 0; i < historyLength; ++i)
        {
            publish (-80.0, level (random), 0.0);
            tick();
        }

        const auto ys = visualiser.getHistory (VisualizerVantor2D::processedHistory);
        // Entry k lies at x = 2k, with straight lines between entries: x = 5 is halfway from entry
        // 2 to entry 3. Limiting the segment to size - 2 keeps segment + 1 in range at x = 230,
        // where along becomes 1.
        auto lineAt = [&ys] (double x)
        {
            const auto last = (double) (2 * (ys.size() - 1));
            x = juce::jlimit (0.0, last, x);
            const auto segment = juce::jmin ((size_t) (x / 2.0), ys.size() - 2);
            const auto along = x / 2.0 - (double) segment;
            return ys[segment] + (ys[segment + 1] - ys[segment]) * along;
        };

        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (scale);
            const auto name = juce::String ("visualiser-noisy-x") + juce::String ((int) scale);

            // Silence is published before the second display is made, so its history stays at the
            // bottom while the noisy one, which is not ticked again, keeps its own. The detector
            // is at -80 dB in both, so grid, curve and point agree and the processed history is
            // the difference.
            publish (-80.0, -80.0, 0.0);
            VisualizerVantor2D plain { &scheme, readings, nullptr, nullptr };
            plain.stopTimer();
            plain.setBounds (visualiser.getBounds());
            plain.setDisplayParameters (visualiser.getDisplayParameters());
            plain.hiResTimerCallback();

            const auto base = plain.createComponentSnapshot (plain.getLocalBounds(), true, scale);
            const auto image = visualiser.createComponentSnapshot (visualiser.getLocalBounds(), true, scale);
            SnapshotSupport::keep (image, "kestrum-" + name);
            ASSERT_EQ (image.getWidth(), (int) (size * scale));

            int filled = 0, clear = 0, wrongFill = 0, wrongClear = 0, unstroked = 0;
            const auto last = 2.0 * (double) (ys.size() - 1);

            for (int px = 0; px < image.getWidth(); ++px)
            {
                const auto x0 = px / scale, x1 = (px + 1) / scale;

                // The history ends at x = 230, so the last columns are left out, where the line
                // has no further entry to run to.
                if (x1 > last - 1.0)
                    break;

                // These are heights, so low is the upper edge of the line's range on screen. The
                // range takes in a pixel to either side of the column, because a steep
                // neighbouring segment can reach into it.
                auto low = lineAt (x0 - 1.0), high = low;

                for (double x = x0 - 1.0; x <= x1 + 1.0; x += 0.25)
                {
                    low = juce::jmin (low, lineAt (x));
                    high = juce::jmax (high, lineAt (x));
                }

                bool stroked = false;

                for (int py = 0; py < image.getHeight(); ++py)
                {
                    const auto y = (py + 0.5) / scale;
                    const auto shown = image.getPixelAt (px, py);

                    // A column counts as stroked if one pixel near the line's path through it is
                    // red enough; the stroke need not cover the whole path. This comes before the
                    // skip below, so it also works where the grid or curve lies underneath.
                    if (y >= juce::jmin (lineAt (x0), lineAt (x1)) - 0.5
                        && y <= juce::jmax (lineAt (x0), lineAt (x1)) + 0.5)
                        stroked = stroked || shown.getRed() >= 100;

                    // Where the plain display already draws something, the fill blends with
                    // another colour, so the fill checks are kept to pixels with a bare
                    // background.
                    if (base.getPixelAt (px, py) != black)
                        continue;

                    // Pixels within 4 of the line's range are judged neither way, which leaves
                    // room for the stroke and its corners.
                    if (y > high + 4.0)
                    {
                        ++filled;
                        wrongFill += near (shown, over (black, pink, 0.2f), 4) ? 0 : 1;
                    }
                    else if (y < low - 4.0)
                    {
                        ++clear;
                        wrongClear += shown == black ? 0 : 1;
                    }
                }

                unstroked += stroked ? 0 : 1;
            }

            // The pixel counts must be large, otherwise the zero errors below could come from
            // having compared nothing.
            EXPECT_GT (filled, 1000);
            EXPECT_GT (clear, 1000);
            EXPECT_EQ (wrongFill, 0) << "pixels under the history without its fill";
            EXPECT_EQ (wrongClear, 0) << "pixels above the history with something drawn";
            EXPECT_EQ (unstroked, 0) << "columns the stroke misses";
        }
    }

    // Each paint moves the last one's picture along and draws only its ends
    // afresh: after many steps, one at a time or a few between paints, the
    // picture is the one a display drawing it all at once shows.
    TEST_F (VisualiserTest, ScrolledHistoriesShowWhatAWholeDrawingShows)
    {
        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (scale);
            // This display is made anew for each scale and is not painted until the end, so its
            // one picture is drawn from scratch.
            VisualizerVantor2D whole { &scheme, readings, nullptr, nullptr };
            whole.stopTimer();
            whole.setBounds (visualiser.getBounds());
            std::mt19937 random (11);
            std::uniform_real_distribution<double> level (-60.0, -3.0);

            // 156 ticks replace all 116 entries, so what the first scale left in the other display
            // has scrolled out. At the second scale the two write indexes differ by 40, and the
            // pictures must still agree.
            for (int i = 0; i < historyLength + 40; ++i)
            {
                const auto detectorDb = level (random);
                publish (detectorDb, detectorDb - 6.0 + level (random) / 10.0, level (random) / 6.0);
                tick();
                // Both displays tick after the same publish, so they hold the same entries.
                whole.hiResTimerCallback();

                // One paint in seven is skipped, for instance at i = 3, so the next one has to
                // move the picture by two entries instead of one.
                if (i % 7 != 3)
                    visualiser.createComponentSnapshot (visualiser.getLocalBounds(), true, scale);
            }

            const auto scrolled = visualiser.createComponentSnapshot (visualiser.getLocalBounds(), true, scale);
            const auto drawn = whole.createComponentSnapshot (whole.getLocalBounds(), true, scale);
            int differing = 0;

            // The tolerance of 2 per colour channel allows for rounding in the blending, but not
            // for a missing or shifted line.
            for (int y = 0; y < drawn.getHeight(); ++y)
                for (int x = 0; x < drawn.getWidth(); ++x)
                    differing += near (scrolled.getPixelAt (x, y), drawn.getPixelAt (x, y), 2) ? 0 : 1;

            EXPECT_EQ (differing, 0);
        }
    }

    TEST_F (VisualiserTest, ShowsTheBadgeAndTheReadoutsWhenAsked)
    {
        scheme = lightScheme();
        const auto grey = juce::Colour (VisualizerVantor2D::lightBackground);
        const auto shaded = over (grey, juce::Colours::black, 0.5f);
        // The points come to (148, 8) and (167, 222). The first snapshot shows plain background at
        // both, so the darker colour later must come from the badge and the read-out.
        const juce::Point<int> inBadge { size / 2 + 32, 8 }, inReadout { size - 110 + 45, size - 65 + 55 };

        auto image = snapshot (visualiser, "visualiser-plain");
        EXPECT_TRUE (near (image.getPixelAt (inBadge.x, inBadge.y), grey));
        EXPECT_TRUE (near (image.getPixelAt (inReadout.x, inReadout.y), grey));

        auto parameters = visualiser.getDisplayParameters();
        parameters.audition = true;
        visualiser.setDisplayParameters (parameters);
        // The badge depends on the audition setting and the read-outs on the mouse, so one
        // snapshot covers both.
        visualiser.setMouseOver (true);
        image = snapshot (visualiser, "visualiser-badge-readouts");
        EXPECT_TRUE (near (image.getPixelAt (inBadge.x, inBadge.y), shaded)) << "the Audition badge";
        EXPECT_TRUE (near (image.getPixelAt (inReadout.x, inReadout.y), shaded)) << "the input read-out";
    }
}
