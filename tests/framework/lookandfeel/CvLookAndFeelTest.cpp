/*
 * Renders controls off screen with the look-and-feel classes and compares single pixels, colour
 * ids, font heights and tooltip bounds with expected values. Stage attaches a look with a known
 * scheme to a component, and KnobFixture puts a square rotary slider on such a stage and turns an
 * angle into a pixel. A typical test sets a value, reads a pixel, changes the control or its
 * modulation socket and reads again. Looks, schemes and sockets are local objects that the
 * controls only refer to, so the order of declaration and of detaching matters.
 */
#include "framework/controls/CvButton.h"
#include "framework/controls/CvSlider.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/lookandfeel/CvLoadSaveButtonLookFeel.h"
#include "framework/lookandfeel/CvLookAndFeel.h"
#include "framework/lookandfeel/CvLookAndFeelWindowButton.h"
#include "framework/lookandfeel/CvMonospaceLabel.h"
#include "modulation/PinComponent.h"
#include "tests/support/CvPixelChecks.h"

#include <gtest/gtest.h>

namespace
{
    // A skin whose colours all differ, so a colour from the wrong slot shows.
    CvColourScheme distinctSkin()
    {
        // The tests repeat these colour values as literals, so a change here needs the same change
        // there.
        CvColourScheme scheme;
        scheme.colours[CvColourScheme::background] = juce::Colour (0xff102030);
        scheme.colours[CvColourScheme::accent] = juce::Colour (0xffe02020);
        scheme.colours[CvColourScheme::text] = juce::Colour (0xffe0e0e0);
        scheme.colours[CvColourScheme::foreground] = juce::Colour (0xff20c020);
        scheme.colours[CvColourScheme::secondary] = juce::Colour (0xff606060);
        return scheme;
    }

    juce::Image snapshot (juce::Component& component)
    {
        // Scale 1.0 makes one image pixel equal one component unit, so tests can pick pixels by
        // component coordinates.
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    using CvPixelChecks::near;

    // The colour of a pixel once the snapshot is laid on a black ground.
    juce::Colour onBlack (const juce::Image& image, int x, int y)
    {
        return juce::Colours::black.overlaidWith (image.getPixelAt (x, y));
    }

    // A component painted by the look over a black ground, so that what the
    // look leaves transparent reads black.
    struct Stage
    {
        // applyColourScheme() takes no argument and works from the scheme set just before it, so
        // the two calls must keep this order. The component is held by reference and must outlive
        // the Stage.
        explicit Stage (juce::Component& c)
            : component (c)
        {
            scheme = distinctSkin();
            look.setColourScheme (&scheme);
            look.applyColourScheme();
            component.setLookAndFeel (&look);
        }

        // The look dies with the Stage and a JUCE component does not own its look, so the
        // component has to let go of it first.
        ~Stage() { component.setLookAndFeel (nullptr); }

        // Takes a new snapshot on each call, so a change to the control between two calls shows
        // without asking for a repaint.
        juce::Colour pixel (int x, int y) { return onBlack (snapshot (component), x, y); }

        juce::Component& component;
        // Declared before the look, so it is destroyed after it; the look has been given its
        // address.
        CvColourScheme scheme;
        CvLookAndFeel look;
    };

    TEST (CvLookAndFeel, StartsWithTheDefaultTableAndTakesTheSchemeOnRequest)
    {
        CvLookAndFeel look;

        struct Row
        {
            const char* name;
            int id;
            juce::uint32 expected;
        };

        const Row defaults[] {
            { "scroll-bar thumb", juce::ScrollBar::thumbColourId, 0xffbbbbdd },
            { "slider thumb", juce::Slider::thumbColourId, 0xffbc5000 },
            { "slider track", juce::Slider::trackColourId, 0x7f000000 },
            { "text box outline", juce::Slider::textBoxOutlineColourId, 0x00000000 },
            { "progress background", juce::ProgressBar::backgroundColourId, 0x99ffffff },
            { "progress foreground", juce::ProgressBar::foregroundColourId, 0xb3008000 },
            { "pop-up highlight", juce::PopupMenu::highlightedBackgroundColourId, 0xff000000 },
            { "combo outline", juce::ComboBox::outlineColourId, 0xff000000 },
            { "tooltip background", juce::TooltipWindow::backgroundColourId, 0xff555555 },
            { "tooltip text", juce::TooltipWindow::textColourId, 0xffffffff },
        };

        for (const auto& row : defaults)
            EXPECT_EQ (look.findColour (row.id).getARGB(), row.expected) << row.name;

        auto scheme = distinctSkin();
        look.setColourScheme (&scheme);
        look.applyColourScheme();

        // The pop-up highlight, the combo outline and the tooltip background and text are in both
        // tables with different values, which shows that the scheme replaces the defaults. The
        // pop-up highlight, for example, goes from black to the accent colour.
        const Row schemed[] {
            { "pop-up background", juce::PopupMenu::backgroundColourId, 0xff102030 },
            { "pop-up highlight", juce::PopupMenu::highlightedBackgroundColourId, 0xffe02020 },
            { "pop-up highlighted text", juce::PopupMenu::highlightedTextColourId, 0xffe0e0e0 },
            { "combo arrow", juce::ComboBox::arrowColourId, 0xffe0e0e0 },
            { "combo outline", juce::ComboBox::outlineColourId, 0xff20c020 },
            { "tooltip background", juce::TooltipWindow::backgroundColourId, 0xff20c020 },
            { "tooltip text", juce::TooltipWindow::textColourId, 0xff102030 },
            { "tooltip outline", juce::TooltipWindow::outlineColourId, 0xff102030 },
            { "label text", juce::Label::textColourId, 0xffe0e0e0 },
            { "editor text", juce::TextEditor::textColourId, 0xffe0e0e0 },
            { "scroll-bar background", juce::ScrollBar::backgroundColourId, 0x00000000 },
        };

        for (const auto& row : schemed)
            EXPECT_EQ (look.findColour (row.id).getARGB(), row.expected) << row.name;
    }

    // The menu font is the 100 % size at any interface scale: JUCE scales
    // the menu window itself.
    TEST (CvLookAndFeel, FontsFollowTheirSlotMultipliersNotTheInterfaceScale)
    {
        CvLookAndFeel look;
        EXPECT_EQ (look.getPopupMenuFont().getTypefaceName(), "NewMedia");

        const auto futura = CvFonts::getFuturaTypeface();
        look.setLabelTypeface (futura, 1.2f);
        look.setComboBoxTypeface (futura, 1.1f);
        look.setTextButtonTypeface (futura, 1.4f);
        look.setPopupMenuTypeface (futura, 1.5f);
        // If this scale entered the fonts, the heights below would double: the label would report
        // 24 instead of 12.
        look.interfaceScale = 2.0f;

        juce::Label label;
        label.setFont (juce::Font (10.0f));
        juce::ComboBox box;
        juce::TextButton button;

        // The label's own height counts here: 10 * 1.2 = 12. The face comes from the look, not
        // from the label's font.
        EXPECT_FLOAT_EQ (look.getLabelFont (label).getHeight(), 12.0f);
        EXPECT_EQ (look.getLabelFont (label).getTypefaceName(), "Futura");
        // The combo box and the 20 px button both start from a base of 12, giving 1.1 * 12 = 13.2
        // and 1.4 * 12 = 16.8. The menu starts from 14 and gives 21. The small button font stays
        // at 14, as none of the four multipliers applies to it.
        EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 13.2f);
        EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 20).getHeight(), 1.4f * 12.0f);
        EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 1.5f * 14.0f);
        EXPECT_FLOAT_EQ (look.getSmallButtonFont().getHeight(), 14.0f);

        CvMonospaceLabel monospace;
        // Only the face is replaced; the label's height of 10 passes through without a multiplier.
        EXPECT_EQ (monospace.getLabelFont (label).getTypefaceName(), "Inconsolata");
        EXPECT_FLOAT_EQ (monospace.getLabelFont (label).getHeight(), 10.0f);
    }

    // Knob pixels: the value arc lies between 0.7 and 1.0 of the radius, so a
    // point at 0.85 of the radius in a given direction shows whether it is
    // filled there.
    struct KnobFixture
    {
        // Turning off the text box leaves the whole square to the knob, and the range 0 to 1 makes
        // a value equal to its share of the sweep.
        explicit KnobFixture (int size)
            : stage (knob)
        {
            knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob.setRange (0.0, 1.0);
            knob.setBounds (0, 0, size, size);
        }

        // The pixel at a fraction of the radius, at an angle clockwise from
        // 12 o'clock.
        juce::Colour ringAt (float angle, float fraction = 0.85f)
        {
            // For 64 px this gives r = 32 - 2 = 30 around a centre of 32, so the default fraction
            // samples 25.5 px out. For 29 px the integer division gives 14, so r = 12 while the
            // centre stays at 14.5.
            const auto r = (float) (juce::jmin (knob.getWidth() / 2, knob.getHeight() / 2) - 2);
            const auto c = (float) knob.getWidth() * 0.5f;
            const auto p = juce::Point<float> (c, c).getPointOnCircumference (fraction * r, angle);
            return stage.pixel ((int) p.x, (int) p.y);
        }

        // Must be declared before the stage: the stage takes a reference to it when constructed
        // and resets its look when destroyed.
        CvSlider knob { "knob" };
        Stage stage;
    };

    TEST (CvLookAndFeel, KnobArcsRunFromTheStartOrFromTheTopWhenBipolar)
    {
        const auto pi = juce::MathConstants<float>::pi;
        const auto foreground = juce::Colour (0xff20c020);

        KnobFixture fixture (64);
        fixture.knob.setValue (0.5, juce::dontSendNotification);

        // Angles run clockwise and continue past 2 pi, which is the top again. So 1.4 pi is 252
        // degrees, a little below 9 o'clock, and 2.5 pi is 3 o'clock. At value 0.5 the arc ends at
        // the top, between the two.
        EXPECT_TRUE (near (fixture.ringAt (1.4f * pi), foreground)) << "between start and value";
        EXPECT_TRUE (near (fixture.ringAt (2.5f * pi), juce::Colours::black)) << "beyond the value";

        fixture.knob.setBipolarDisplay();
        EXPECT_TRUE (near (fixture.ringAt (1.4f * pi), juce::Colours::black)) << "bipolar at the top: no arc";

        fixture.knob.setValue (0.25, juce::dontSendNotification);
        // The bipolar arc now spans from the value up to the top. 1.8 pi is 36 degrees left of the
        // top and inside it, while 1.4 pi lies before the value.
        EXPECT_TRUE (near (fixture.ringAt (1.8f * pi), foreground)) << "bipolar left of the top";
        EXPECT_TRUE (near (fixture.ringAt (1.4f * pi), juce::Colours::black)) << "bipolar: nothing left of the value";

        // The centre tick crosses the top edge, above the knob's outline.
        EXPECT_GT (juce::jmax (fixture.stage.pixel (31, 0).getGreen(), fixture.stage.pixel (32, 0).getGreen()), 0x40)
            << "centre tick";

        // Needs a new fixture because the first one has been switched to bipolar display. Column
        // 32 is one of the two columns next to the centre line of a 64 px knob.
        KnobFixture plain (64);
        EXPECT_TRUE (near (plain.stage.pixel (32, 0), juce::Colours::black)) << "no tick without bipolar display";
    }

    TEST (CvLookAndFeel, ModulatedKnobsDrawTheModulatedAmountUpToTheirEnd)
    {
        const auto pi = juce::MathConstants<float>::pi;
        // The arc is drawn at 70 % opacity, so over black the accent (224, 32, 32) becomes about
        // (157, 22, 22).
        const auto accentOverBlack = juce::Colours::black.overlaidWith (juce::Colour (0xffe02020).withAlpha (0.7f));

        // 30 and 29 lie on either side of the size at which the drawing style changes. At 29 px, r
        // is 12 and the small ring has a radius of 0.8 * 12 = 9.6, so the sample at 0.93 * 12 =
        // 11.2 px falls outside it.
        for (const auto size : { 64, 30, 29 })
        {
            KnobFixture fixture (size);
            PinComponent socket (nullptr, true, false);
            fixture.knob.attachModulationPin (&socket);
            fixture.knob.setValue (0.25, juce::dontSendNotification);

            socket.setValue (1.0f); // pushes past the end: the arc stops there
            const auto name = "knob of " + juce::String (size) + " px";

            // Near the rim, outside the small knob's ring.
            EXPECT_TRUE (near (fixture.ringAt (2.4f * pi, 0.93f), accentOverBlack, 24)) << name << ": modulation arc";

            // The socket keeps its value of 1.0, so the arc can only go away because of the
            // disabled state.
            socket.setSocketEnabled (false);
            EXPECT_FALSE (near (fixture.ringAt (2.4f * pi, 0.93f), accentOverBlack, 24)) << name << ": socket disabled";

            // Detached before the socket goes: the control outlives it.
            fixture.knob.attachModulationPin (nullptr);
            fixture.knob.removeChildComponent (&socket);
        }
    }

    TEST (CvLookAndFeel, SmallKnobsAreARingWithAPointer)
    {
        const auto pi = juce::MathConstants<float>::pi;

        KnobFixture small (29);
        small.knob.setValue (0.5, juce::dontSendNotification);
        // r = 12: a ring of diameter 0.8 d and a pointer to the top at value 0.5.
        EXPECT_GT (small.stage.pixel (14, 5).getBrightness(), 0.2f) << "pointer towards 12 o'clock";
        // Samples 0.95 * 12 = 11.4 px from the centre, beyond the small ring, where a filled arc
        // up to the rim would show.
        EXPECT_TRUE (near (small.ringAt (1.4f * pi, 0.95f), juce::Colours::black)) << "no filled arc";

        // One pixel more gives r = 15 - 2 = 13 and the large style; the sample then lies about 11
        // px out.
        KnobFixture large (30);
        large.knob.setValue (0.5, juce::dontSendNotification);
        EXPECT_TRUE (near (large.ringAt (1.4f * pi), juce::Colour (0xff20c020))) << "30 px has the filled arc";
    }

    TEST (CvLookAndFeel, BarsFillToTheirValueAndShowModulationBeyondIt)
    {
        CvSlider bar ("bar");
        bar.setSliderStyle (juce::Slider::LinearBar);
        bar.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        bar.setRange (0.0, 1.0);
        bar.setBounds (0, 0, 200, 20);
        bar.setValue (0.25, juce::dontSendNotification);
        Stage stage (bar);

        PinComponent socket (nullptr, true, false);
        bar.attachModulationPin (&socket);

        // On a bar 200 px wide, 0.25 ends at x = 50, so 30 is inside the fill and 120 is outside.
        EXPECT_TRUE (near (stage.pixel (30, 10), juce::Colour (0xff20c020))) << "value";
        EXPECT_TRUE (near (stage.pixel (120, 10), juce::Colours::black)) << "beyond the value";

        socket.setValue (0.25f);
        const auto accentOverBlack = juce::Colours::black.overlaidWith (juce::Colour (0xffe02020).withAlpha (0.7f));
        // The socket adds to the value: 0.25 + 0.25 = 0.5, which is x = 100. The modulated stretch
        // is therefore 50 to 100, with 70 inside and 120 beyond.
        EXPECT_TRUE (near (stage.pixel (70, 10), accentOverBlack)) << "modulation to the right";
        EXPECT_TRUE (near (stage.pixel (120, 10), juce::Colours::black)) << "beyond the modulation";

        bar.setBipolarDisplay();
        // The fill now runs from the middle at 100 back to the value at 50. The socket still
        // carries 0.25 and covers the same stretch, yet the value's colour is the one expected at
        // 70.
        EXPECT_TRUE (near (stage.pixel (70, 10), juce::Colour (0xff20c020))) << "bipolar: from the middle";
        EXPECT_TRUE (near (stage.pixel (30, 10), juce::Colours::black)) << "bipolar: nothing left of the value";

        // Detached before the socket goes: the control outlives it.
        bar.attachModulationPin (nullptr);
        bar.removeChildComponent (&socket);
    }

    TEST (CvLookAndFeel, AModulatedSwitchShowsHalfAccentAndABarFromItsMiddle)
    {
        CvButton button ("switch");
        // Without a caption no letters can cover the sampled pixels.
        button.setButtonText ({});
        button.setBounds (0, 0, 100, 20);
        Stage stage (button);
        stage.look.boxedToggles = true;
        PinComponent socket (nullptr, true, false);
        button.attachModulationPin (&socket);
        button.setToggleState (true, juce::dontSendNotification);

        const auto accent = juce::Colour (0xffe02020);
        EXPECT_TRUE (near (stage.pixel (80, 10), accent)) << "on, unmodulated";

        socket.setValue (-0.5f);
        // Over black the half accent is about (112, 16, 16), and the half-transparent white bar
        // lifts it to about (183, 135, 135), so the two are easy to tell apart.
        const auto halfAccent = juce::Colours::black.overlaidWith (accent.withAlpha (0.5f));
        const auto withBar = halfAccent.overlaidWith (juce::Colours::white.withAlpha (0.5f));
        EXPECT_TRUE (near (stage.pixel (80, 10), halfAccent)) << "right of the middle";
        // The bar starts at x = 50 and is 26 px long, so it covers about 24 to 50: 40 is on it and
        // 20 is past its end.
        EXPECT_TRUE (near (stage.pixel (40, 10), withBar)) << "the bar runs left from the middle";
        EXPECT_TRUE (near (stage.pixel (20, 10), halfAccent)) << "the bar is 26 px long";

        // Detached before the socket goes: the control outlives it.
        button.attachModulationPin (nullptr);
        button.removeChildComponent (&socket);
    }

    TEST (CvLookAndFeel, TooltipsShowOnlyWhenEnabled)
    {
        CvLookAndFeel look;
        const juce::Rectangle<int> screen (0, 0, 1000, 800);

        // A new look has tooltips off and reports that as an empty rectangle.
        EXPECT_TRUE (look.getTooltipBounds ("A hint", { 100, 100 }, screen).isEmpty());

        look.tooltipsEnabled = true;
        const auto bounds = look.getTooltipBounds ("A hint", { 100, 100 }, screen);
        EXPECT_EQ (bounds.getPosition(), juce::Point<int> (124, 106)) << "below right of the mouse";
        EXPECT_GT (bounds.getWidth(), 14);

        // 900 is past half of 1000 and 700 past half of 800, so both directions flip. The right
        // and bottom edges are checked, at 888 and 694, because the top left corner would depend
        // on the text's size.
        const auto flipped = look.getTooltipBounds ("A hint", { 900, 700 }, screen);
        EXPECT_EQ (flipped.getRight(), 900 - 12) << "left of the mouse in the right half";
        EXPECT_EQ (flipped.getBottom(), 700 - 6) << "above the mouse in the lower half";
    }

    TEST (CvLookAndFeel, WindowsGetOnlyAClosingCrossInTheAccentColour)
    {
        CvLookAndFeel look;
        auto scheme = distinctSkin();
        // There is no applyColourScheme() here: the button must show the scheme's colours after
        // setColourScheme() alone.
        look.setColourScheme (&scheme);

        // The factory returns a raw pointer that the caller owns, so the unique_ptr frees a button
        // even when the check fails.
        for (auto type : { juce::DocumentWindow::minimiseButton, juce::DocumentWindow::maximiseButton })
            EXPECT_EQ (std::unique_ptr<juce::Button> (look.createDocumentWindowButton (type)), nullptr);

        std::unique_ptr<juce::Button> close (look.createDocumentWindowButton (juce::DocumentWindow::closeButton));
        ASSERT_NE (dynamic_cast<CvLookAndFeelWindowButton*> (close.get()), nullptr);
        EXPECT_EQ (close->getName(), "close");

        close->setBounds (0, 0, 40, 40);
        const auto image = snapshot (*close);
        // The centre is (20, 20). The ring is sampled 13 px above it, and the background 8 px
        // above it, in the gap between the upper arms of the cross.
        EXPECT_TRUE (near (onBlack (image, 20, 20), juce::Colour (0xffe02020))) << "the cross";
        EXPECT_TRUE (near (onBlack (image, 20, 7), juce::Colour (0xffe02020))) << "the ring";
        EXPECT_TRUE (near (onBlack (image, 20, 12), juce::Colour (0xff102030))) << "background inside the ring";
    }

    TEST (CvLoadSaveButtonLookFeel, DrawsAnOutlinedBoxAndItsTextOnlyWhenAsked)
    {
        CvLoadSaveButtonLookFeel look (juce::Colour (0xff00ff00));

        for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                         juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
            EXPECT_EQ (look.findColour (id).getARGB(), 0x00000000u);

        juce::TextButton button ("Save");
        button.setBounds (0, 0, 24, 24);
        button.setLookAndFeel (&look);

        auto image = snapshot (button);
        EXPECT_TRUE (near (onBlack (image, 0, 12), juce::Colour (0xff00ff00), 0x80)) << "outline";
        EXPECT_TRUE (near (onBlack (image, 12, 12), juce::Colours::black)) << "transparent fill, no text";

        // The fields are read when painting, so a new snapshot is enough and the look need not be
        // attached again.
        look.fillColour = juce::Colour (0xff0000ff);
        image = snapshot (button);
        EXPECT_TRUE (near (onBlack (image, 12, 12), juce::Colour (0xff0000ff))) << "fill colour";

        // The fill has to be transparent again before looking for text: pure blue has a brightness
        // of 1.0 and would pass the test below by itself.
        look.fillColour = juce::Colour (0x00000000);
        look.textColour = juce::Colours::white;
        look.drawsText = true;
        image = snapshot (button);
        bool anyText = false;

        // Scans only 4 to 19 of the 24 px, because the green outline is also brighter than 0.5.
        for (int x = 4; x < 20; ++x)
            for (int y = 4; y < 20; ++y)
                anyText = anyText || onBlack (image, x, y).getBrightness() > 0.5f;

        EXPECT_TRUE (anyText) << "text drawn when asked for";
        button.setLookAndFeel (nullptr);
    }
}
