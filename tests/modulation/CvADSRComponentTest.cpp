/*
 * Tests the envelope editor of an ADSR modulator sitting in the first slot of a real panel. Values
 * travel both ways: timerCallback() brings parameters into the drawn corners and curves, and mouse
 * drags push corner positions back into the parameters. The tests therefore call the timer by hand
 * after setting a parameter, and read normalised values after a drag. Others check the panel
 * layout, the painted pixels, and the playback line, which panelTick() moves.
 */
#include "tests/modulation/ModulationTestProduct.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "modulation/ADSRModulator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using P = CvADSRComponent::Parameter;
    using Item = CvADSRComponent::Item;

    // The position is already in the component's own coordinates. The dragged flag stays false
    // even for drag events, so the editor has to act on mouseDrag() itself and not on that flag.
    juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                                 &component, now, position, now, clicks, false);
    }

    struct EnvelopeEditor : public ::testing::Test
    {
        EnvelopeEditor()
        {
            // Choosing the type sets up the modulator with its default values; the timer call then
            // loads them into the editor before a test looks at it.
            rack::slot (manager, 0).getController()->setModulatorType (ModulatorTypes::adsr, nullptr);
            editor().timerCallback();
        }

        // Looked up on each call, because choosing a type again may replace the modulator and its
        // editor. The reference cast throws if the slot holds another type.
        ADSRModulator& adsr() { return dynamic_cast<ADSRModulator&> (rack::modulator (manager, 0)); }
        CvADSRComponent& editor() { return adsr().getEditor(); }
        // Normalised, from 0 to 1; a curve of 0.5 is straight.
        float value (P which) { return adsr().getEnvelopeParameter (which).getValue(); }

        // What the mouse does: press, drag, release.
        void drag (juce::Point<float> from, juce::Point<float> to)
        {
            editor().mouseDown (mouseAt (editor(), from));
            editor().mouseDrag (mouseAt (editor(), to));
            editor().mouseUp (mouseAt (editor(), to));
        }

        ModulationTestProduct product;
        ModulationManager& manager = product.manager();
    };

    TEST_F (EnvelopeEditor, PanelLayout)
    {
        auto& modulator = adsr();
        EXPECT_EQ (modulator.getTriggerColumn().getBounds(), juce::Rectangle<int> (5, 25, 11, 50));
        // The strip adds up from the left: the column ends at 5 + 11 = 16, the editor starts a
        // pixel later at 17 and ends at 177, where the 50 px slider begins. A 5 px margin closes
        // it at 232.
        EXPECT_EQ (editor().getBounds(), juce::Rectangle<int> (17, 25, 160, 50));
        EXPECT_EQ (modulator.getDurationSlider()->getPosition(), juce::Point<int> (177, 20));
        EXPECT_EQ (modulator.getWidth(), 177 + 50 + 5);
        EXPECT_EQ (modulator.getAmpSlider()->getParentComponent(), nullptr) << "AMP is off the panel";
        EXPECT_TRUE (modulator.getSliders().contains (modulator.getAmpSlider())) << "but still a knob of the type";

        auto& column = modulator.getTriggerColumn();
        // These bounds are relative to the column. The pin ends at 42 + 8 = 50, flush with the
        // column's bottom.
        EXPECT_EQ (column.getMidiToggle().getBounds(), juce::Rectangle<int> (1, 0, 10, 10));
        EXPECT_EQ (column.getTriggerButton().getBounds(), juce::Rectangle<int> (2, 21, 8, 8));
        EXPECT_EQ (column.getPin().getBounds(), juce::Rectangle<int> (2, 42, 8, 8));
        EXPECT_EQ (column.getPin().getParameterName(), "ADSRTrigger");
        EXPECT_EQ (modulator.getTriggerPins().getFirst(), &column.getPin());
    }

    TEST_F (EnvelopeEditor, CornersAndHandlesFollowTheParameters)
    {
        // The defaults on 160 x 50: peak at a quarter, sustain half way down
        // the 47 pixels below the margin, release over the last quarter.
        EXPECT_EQ (editor().getPeak(), juce::Point<float> (40.0f, 3.0f));
        // Decay is a length counted from the peak: 40 + 0.15 * 160 = 64. Sustain is a height: 3 +
        // 0.5 * 47 = 26.5. Release is counted back from the right edge: 160 - 40 = 120.
        EXPECT_EQ (editor().getDecayEnd(), juce::Point<float> (64.0f, 26.5f));
        EXPECT_EQ (editor().getReleaseStart(), juce::Point<float> (120.0f, 26.5f));
        EXPECT_EQ (editor().getHandle (CvADSRComponent::attackSegment), juce::Point<float> (20.0f, 26.5f))
            << "a straight attack's handle is the middle of the line";

        // A full bend is half the segment's height. The attack rises over 47 px, so the offset is
        // 23.5, and positive means downwards.
        adsr().getEnvelopeParameter (P::attackCurve).setValue (1.0f);
        editor().timerCallback();
        EXPECT_FLOAT_EQ (editor().getCurveOffset (CvADSRComponent::attackSegment), 23.5f) << "the full bend";
    }

    TEST_F (EnvelopeEditor, DraggingCornersAndHandles)
    {
        // The second parameter shows the side effect of a drag, or that there was none. In the
        // refused rows both must keep their defaults, so a bad position may not be applied in
        // part.
        struct Row
        {
            const char* name;
            // Moving the peak to x = 30 leaves the decay end at 64, so the decay grows to 34 px. A
            // handle counts double: 10 px down is an offset of 20, since the middle of a quadratic
            // curve moves half as far as its control point. Of the attack's 23.5 px range that is
            // 0.851, stored as (0.851 + 1) / 2 = 0.926. The release is half as high, so its range
            // is 11.75.
            juce::Point<float> from, to;
            P changed;
            float expected;
            P alsoChanged;
            float alsoExpected;
        };

        // Defaults: attack 0.25, decay 0.15, sustain 0.5, release 0.25, curves 0.5.
        const Row rows[] = {
            { "peak left", { 40, 3 }, { 30, 10 }, P::attack, 30.0f / 160.0f, P::decay, 34.0f / 160.0f },
            { "peak past the decay end is refused", { 40, 3 }, { 70, 3 }, P::attack, 0.25f, P::decay, 0.15f },
            { "decay end up and right", { 64, 26.5f }, { 80, 15 }, P::sustain, 1.0f - 12.0f / 47.0f, P::decay, 0.25f },
            { "decay end above the margin is refused", { 64, 26.5f }, { 80, 2 }, P::sustain, 0.5f, P::decay, 0.15f },
            { "decay end past the release is refused", { 64, 26.5f }, { 130, 20 }, P::sustain, 0.5f, P::decay, 0.15f },
            { "release start right", { 120, 26.5f }, { 140, 0 }, P::release, 0.125f, P::sustain, 0.5f },
            { "release start left of the decay end is refused",
              { 120, 26.5f },
              { 50, 26.5f },
              P::release,
              0.25f,
              P::sustain,
              0.5f },
            { "attack handle down",
              { 20, 26.5f },
              { 20, 36.5f },
              P::attackCurve,
              (20.0f / 23.5f + 1.0f) * 0.5f,
              P::attack,
              0.25f },
            { "attack handle beyond its range", { 20, 26.5f }, { 20, 80 }, P::attackCurve, 1.0f, P::attack, 0.25f },
            { "release handle up",
              { 140, 38.25f },
              { 140, 33.25f },
              P::releaseCurve,
              (-10.0f / 11.75f + 1.0f) * 0.5f,
              P::release,
              0.25f },
        };

        for (const auto& row : rows)
        {
            // Brings back the defaults, so that each row's start point lies on the corner or
            // handle it means to grab.
            rack::slot (manager, 0).getController()->setModulatorType (ModulatorTypes::adsr, nullptr);
            editor().timerCallback();

            drag (row.from, row.to);

            EXPECT_NEAR (value (row.changed), row.expected, 1e-5) << row.name;
            EXPECT_NEAR (value (row.alsoChanged), row.alsoExpected, 1e-5) << row.name;
            EXPECT_EQ (editor().getDraggedItem(), Item::none) << row.name;

            // What the editor pushed is what it shows at its next look.
            const auto peak = editor().getPeak();
            const auto decayEnd = editor().getDecayEnd();
            // Reads the parameters again. If the pushed values did not match the drawn corners,
            // the envelope would jump after the release.
            editor().timerCallback();
            EXPECT_NEAR (editor().getPeak().x, peak.x, 1e-3) << row.name;
            EXPECT_NEAR (editor().getDecayEnd().y, decayEnd.y, 1e-3) << row.name;
        }

        // A press away from every corner and handle drags nothing.
        editor().mouseDown (mouseAt (editor(), { 100, 45 }));
        // The nearest corner, the release start at (120, 26.5), is about 27 px from the press.
        EXPECT_EQ (editor().getDraggedItem(), Item::none);
    }

    TEST_F (EnvelopeEditor, DoubleClickStraightensACurve)
    {
        // 13.5 px down asks for an offset of 27, beyond the 23.5 allowed, so the curve ends fully
        // bent.
        drag ({ 20, 26.5f }, { 20, 40 });
        ASSERT_GT (value (P::attackCurve), 0.5f);

        // The bent handle has moved down to 26.5 + 11.75 = 38.25, so its position is asked for; a
        // click on the old spot could miss it.
        editor().mouseDoubleClick (mouseAt (editor(), editor().getHandle (CvADSRComponent::attackSegment), 2));

        // The normalised middle, 0.5, stands for a curvature of 0 on a scale that runs both ways.
        EXPECT_EQ (value (P::attackCurve), 0.5f);
        EXPECT_EQ (adsr().getEnvelopeParameter (P::attackCurve).getScaledValue(), 0.0f) << "curvature 0";
        const auto control = editor().getControlPoint (CvADSRComponent::attackSegment);
        EXPECT_FLOAT_EQ (control.y, 26.5f) << "drawn straight: the control point on the line";
    }

    // With the decay's two ends at the same height, the bend range is 0, and turning an offset
    // into a share of it would mean 0 / 0. The editor must push 0.5 in that case, not a NaN that
    // would spread into the parameter.
    TEST_F (EnvelopeEditor, ACurveThatCannotBendPushesAStraightCurve)
    {
        // Sustain at 100 %: the decay runs flat along the top and its handle has no range.
        adsr().getEnvelopeParameter (P::sustain).setValue (1.0f);
        adsr().getEnvelopeParameter (P::decayCurve).setValue (0.8f);
        editor().timerCallback();

        // Moving the peak also pushes the decay, which is how the decay curve gets written without
        // its handle being touched.
        drag (editor().getPeak(), editor().getPeak() - juce::Point<float> (5.0f, 0.0f));

        EXPECT_TRUE (std::isfinite (value (P::decayCurve)));
        EXPECT_EQ (value (P::decayCurve), 0.5f);
    }

    TEST_F (EnvelopeEditor, PaintsEnvelopeCornersAndPlaybackLine)
    {
        // The half pixel puts the line on the centre of column 100, so that column takes its full
        // colour.
        editor().setPlaybackPosition (100.5f / 160.0f);
        juce::Image image (juce::Image::ARGB, 160, 50, true);
        {
            // The inner block ends the graphics context before any pixel is read, so that the
            // drawing is finished.
            juce::Graphics g (image);
            editor().paint (g);
        }

        // Alpha 0xb3 is 179, or 70 % of 255. Where the white line crosses it, 30 % of 30 % stays
        // clear, so the alpha is 0.91 * 255 = 232.
        EXPECT_EQ (image.getPixelAt (150, 8).getARGB(), 0xb3000000u) << "70 % black background";
        EXPECT_EQ (image.getPixelAt (40, 3).getARGB(), 0xffffffffu) << "the peak's white dot";
        EXPECT_NEAR (image.getPixelAt (100, 8).getAlpha(), 232, 2) << "70 % white over the 70 % black";
        EXPECT_GT (image.getPixelAt (100, 8).getRed(), 0x80);

        // Column 90 lies on the flat sustain between 64 and 120, clear of the playback line, and
        // row 26 is centred on its height of 26.5. The loose limits leave room for smoothed edges.
        const auto onSustain = image.getPixelAt (90, 26);
        EXPECT_GT (onSustain.getGreen(), 0xa0) << "the cyan envelope";
        EXPECT_GT (onSustain.getBlue(), 0xa0);
        EXPECT_LT (onSustain.getRed(), 0x40);
    }

    TEST_F (EnvelopeEditor, PlaybackLineFollowsTheHold)
    {
        auto& modulator = adsr();
        modulator.updateControlRate();
        modulator.panelTick();
        EXPECT_LE (editor().getPlaybackPosition(), 0.0f) << "idle: at the left edge";

        modulator.trigger (nullptr);

        // Each call advances one sample, so 44100 of them make one second at 44.1 kHz. The editor
        // learns of the new position at the next panelTick().
        for (int i = 0; i < 44100; ++i)
            modulator.getNextValue (nullptr);

        modulator.panelTick();
        EXPECT_NEAR (editor().getPlaybackPosition(), 0.5f, 1e-4) << "1 s into DUR 2 s";
    }

    TEST_F (EnvelopeEditor, MinimizedStripHidesTheEditor)
    {
        adsr().setMinimized (true);
        EXPECT_FALSE (editor().isVisible());
        EXPECT_FALSE (adsr().getTriggerColumn().getMidiToggle().isVisible()) << "buttons hide with the strip";
        // Opening the strip again has to restore the full width from the layout test, 177 + 50 +
        // 5, and not just show the editor.
        adsr().setMinimized (false);
        EXPECT_TRUE (editor().isVisible());
        EXPECT_EQ (adsr().getWidth(), 232);
    }
} // namespace
