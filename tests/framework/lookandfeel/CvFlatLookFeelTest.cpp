/*
 * Checks the flat looks for combo boxes, sliders and toggles in two ways: by reading their colour
 * and font members, and by drawing into an off-screen image and reading single pixels back. The
 * colour tests cover the state before a scheme is applied and the state after it. The drawing
 * tests call the look's draw methods directly with a plain JUCE control, so no window or parent
 * component is needed. Each case builds a new look, control and canvas, so nothing painted or set
 * by one row reaches the next.
 */
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFlatComboBoxLookFeel.h"
#include "framework/lookandfeel/CvFlatSliderLookFeel.h"
#include "framework/lookandfeel/CvFlatToggleLookFeel.h"
#include "framework/lookandfeel/CvFonts.h"

#include <gtest/gtest.h>

namespace
{
    // A skin whose five colours are all different, so a wrong source shows.
    CvColourScheme distinctSkin()
    {
        // Entries not assigned here keep the scheme's defaults, so only these five are told apart
        // by value.
        CvColourScheme scheme;
        scheme.colours[CvColourScheme::background] = juce::Colour (0xff101010);
        scheme.colours[CvColourScheme::accent] = juce::Colour (0xff2020a0);
        scheme.colours[CvColourScheme::text] = juce::Colour (0xffe0e0e0);
        scheme.colours[CvColourScheme::foreground] = juce::Colour (0xffc0c000);
        scheme.colours[CvColourScheme::secondary] = juce::Colour (0xff606060);
        return scheme;
    }

    struct ColourRow
    {
        const char* name;
        juce::Colour actual;
        juce::Colour expected;
    };

    // Compares packed ARGB values, so alpha counts too: transparent white and transparent black
    // are different here. EXPECT_EQ does not stop the test, so one run reports each row that is
    // wrong.
    void expectColours (std::initializer_list<ColourRow> rows)
    {
        for (const auto& row : rows)
            EXPECT_EQ (row.actual.getARGB(), row.expected.getARGB()) << row.name;
    }

    TEST (CvFlatLookFeels, StartWithTheirOwnColoursBeforeASchemeArrives)
    {
        // No scheme is applied in this test. The knob and toggle show the colours passed to their
        // constructors, while the combo text and the disabled knob colour are still fully
        // transparent and get a visible colour only from applyColourScheme.
        CvFlatComboBoxLookFeel combo;
        CvFlatSliderLookFeel knob (juce::Colour (0xff000000));
        CvFlatToggleLookFeel toggle (juce::Colour (0xffdd0b0b), juce::Colour (0xffd3d3d3));

        expectColours ({
            { "combo background", combo.backgroundColour, juce::Colours::white },
            { "combo outline", combo.outlineColour, juce::Colours::black },
            { "combo text", combo.textColour, juce::Colour (0x00000000) },
            { "combo pop-up highlight", combo.findColour (juce::PopupMenu::highlightedBackgroundColourId),
              juce::Colour (0xffdd0b0b) },
            { "knob", knob.knobColour, juce::Colours::black },
            { "knob disabled", knob.disabledColour, juce::Colour (0x00000000) },
            { "knob text box outline", knob.findColour (juce::Slider::textBoxOutlineColourId),
              juce::Colour (0x00000000) },
            { "toggle on", toggle.onColour, juce::Colour (0xffdd0b0b) },
            { "toggle disabled", toggle.disabledColour, juce::Colour (0xffd3d3d3) },
            { "toggle off", toggle.offColour, juce::Colour (0x00ffffff) },
        });

        EXPECT_FLOAT_EQ (combo.comboFontFactor, 0.6f);
        EXPECT_FLOAT_EQ (combo.popupFontSize, 10.0f);
        EXPECT_EQ (combo.comboFont.getTypefaceName(), "NewMedia");
        EXPECT_EQ (knob.labelFont.getTypefaceName(), "Futura");
        EXPECT_EQ (toggle.font.getTypefaceName(), "NewMedia");
        EXPECT_EQ (toggle.fontSize, 10);
        EXPECT_FALSE (knob.bipolar);
        EXPECT_FALSE (toggle.boxStyle);
    }

    TEST (CvFlatLookFeels, TakeTheirColoursFromTheScheme)
    {
        const auto scheme = distinctSkin();
        CvFlatComboBoxLookFeel combo;
        // The constructor colours here and on the next line differ from the skin's foreground,
        // accent and secondary, so a look that ignored the scheme would fail.
        CvFlatSliderLookFeel knob (juce::Colour (0xff000000));
        CvFlatToggleLookFeel toggle (juce::Colour (0xffdd0b0b), juce::Colour (0xffd3d3d3));

        combo.applyColourScheme (scheme);
        knob.applyColourScheme (scheme);
        toggle.applyColourScheme (scheme);

        const auto background = scheme.getBackgroundColour();
        const auto text = scheme.getTextColour();
        const auto foreground = scheme.getForegroundColour();

        // Members and JUCE colour ids are both checked because applying a scheme has to update
        // both. The toggle's off colour is the exception: it stays transparent white whatever the
        // skin.
        expectColours ({
            { "combo outline", combo.outlineColour, foreground },
            { "combo background", combo.backgroundColour, background },
            { "combo text", combo.textColour, text },
            { "combo label text", combo.findColour (juce::Label::textColourId), text },
            { "combo box text", combo.findColour (juce::ComboBox::textColourId), text },
            { "combo pop-up background", combo.findColour (juce::PopupMenu::backgroundColourId), background },
            { "combo pop-up text", combo.findColour (juce::PopupMenu::textColourId), text },
            { "combo pop-up highlight", combo.findColour (juce::PopupMenu::highlightedBackgroundColourId),
              scheme.getAccentColour() },
            { "knob", knob.knobColour, foreground },
            { "knob outline", knob.outlineColour, foreground },
            { "knob disabled", knob.disabledColour, scheme.getSecondaryColour() },
            { "knob label text", knob.findColour (juce::Label::textColourId), text },
            { "knob text box text", knob.findColour (juce::Slider::textBoxTextColourId), text },
            { "toggle outline", toggle.outlineColour, foreground },
            { "toggle disabled", toggle.disabledColour, scheme.getSecondaryColour() },
            { "toggle text", toggle.textColour, text },
            { "toggle on", toggle.onColour, scheme.getAccentColour() },
            { "toggle off", toggle.offColour, juce::Colour (0x00ffffff) },
        });
    }

    // The modulation panel gives its type menus the panel face at 0.8 of the
    // box height and its pop-ups 16 points, which JUCE scales with the menu
    // window rather than the look.
    TEST (CvFlatLookFeels, ComboFontsFollowTheBoxHeightNotTheInterfaceScale)
    {
        CvFlatComboBoxLookFeel combo;
        combo.setComboBoxFont (CvFonts::getFuturaTypeface(), 0.8f);
        combo.setPopupMenuFont (CvFonts::getFuturaTypeface(), 16.0f);
        // Set to something other than 1 so that a font multiplied by it would show: the box font
        // would come out at 20.4 and the pop-up font at 24.
        combo.scale = 1.5f;

        juce::ComboBox box;
        box.setSize (60, 17);

        // 0.8 of the box height of 17 is 13.6.
        EXPECT_FLOAT_EQ (combo.getComboBoxFont (box).getHeight(), 13.6f);
        EXPECT_EQ (combo.getComboBoxFont (box).getTypefaceName(), "Futura");
        EXPECT_FLOAT_EQ (combo.getPopupMenuFont().getHeight(), 16.0f);
    }

    //==============================================================================
    // Drawing, checked on pixels of an off-screen image.
    struct Canvas
    {
        // The image is cleared on creation, so a pixel nobody paints reads back as 0x00000000.
        Canvas (int w, int h)
            : image (juce::Image::ARGB, w, h, true),
              g (image)
        {
        }

        // Coordinates are cut down to whole pixels, so 6.5 reads column 6.
        juce::Colour at (float x, float y) const { return image.getPixelAt ((int) x, (int) y); }
        // Edges are anti-aliased, so a pixel counts as painted only when it is more than half
        // opaque.
        bool isPainted (float x, float y) const { return at (x, y).getAlpha() > 128; }

        // Must stay declared before the graphics context: members are initialised in declaration
        // order, and the context is built on this image.
        juce::Image image;
        juce::Graphics g;
    };

    // Angles run clockwise from 12 o'clock, so the sweep goes from lower left over the top to
    // lower right. Its middle, position 0.5, is 2.0 pi, which is straight up.
    constexpr float rotaryStart = 1.2f * juce::MathConstants<float>::pi;
    constexpr float rotaryEnd = 2.8f * juce::MathConstants<float>::pi;

    // A point on the ring between the inner 0.7 and the outer radius, at an
    // angle measured clockwise from 12 o'clock.
    juce::Point<float> onRing (int size, float angle)
    {
        const auto centre = 0.5f * (float) size;
        // The radius is half the size, halved as an integer, less 2 pixels. For size 64 that is
        // 30, and 0.85 of it is 25.5, midway between the ring's edges at 21 and 30 and so clear of
        // their anti-aliasing. At 9 o'clock the probe is then (6.5, 32).
        const auto r = 0.85f * (float) (size / 2 - 2);
        return { centre + r * std::sin (angle), centre - r * std::cos (angle) };
    }

    // One drawing and one probe: the position is the 0 to 1 proportion handed to the draw method,
    // and the probe angle is measured the same way as the rotary start and end.
    struct KnobRow
    {
        const char* name;
        bool bipolar;
        float position;
        float probeAngle;
        bool painted;
    };

    TEST (CvFlatSliderLookFeel, FillsTheArcFromTheStartOrFromTheTop)
    {
        constexpr float nineOClock = 1.5f * juce::MathConstants<float>::pi;
        constexpr float threeOClock = 2.5f * juce::MathConstants<float>::pi;

        // A plain arc runs from 1.2 pi to the position, a bipolar one between 2.0 pi and the
        // position. At 0.5 the plain arc covers 1.2 to 2.0 pi, which includes 9 o'clock (1.5 pi)
        // but not 3 o'clock (2.5 pi), while the bipolar arc has no length. At 0 the bipolar arc
        // covers the left side and at 1 the right side.
        const KnobRow rows[] {
            { "plain knob at its minimum", false, 0.0f, nineOClock, false },
            { "plain knob at its middle", false, 0.5f, nineOClock, true },
            { "plain knob at its middle, right side", false, 0.5f, threeOClock, false },
            { "bipolar knob at its middle", true, 0.5f, nineOClock, false },
            { "bipolar knob at its minimum", true, 0.0f, nineOClock, true },
            { "bipolar knob at its maximum", true, 1.0f, threeOClock, true },
            { "bipolar knob at its maximum, left side", true, 1.0f, nineOClock, false },
        };

        for (const auto& row : rows)
        {
            CvFlatSliderLookFeel lookAndFeel (juce::Colours::black);
            lookAndFeel.bipolar = row.bipolar;
            juce::Slider slider;
            Canvas canvas (64, 64);

            // The position is passed in directly, so the slider's own value is left unset.
            lookAndFeel.drawRotarySlider (canvas.g, 0, 0, 64, 64, row.position, rotaryStart, rotaryEnd, slider);

            const auto probe = onRing (64, row.probeAngle);
            EXPECT_EQ (canvas.isPainted (probe.x, probe.y), row.painted) << row.name;
        }
    }

    // A knob of radius 12 or less is a ring with a pointer from its centre; a
    // larger knob's filled arc leaves the middle empty.
    TEST (CvFlatSliderLookFeel, SmallKnobsAreDrawnAsARingWithAPointer)
    {
        // Sizes 29 and 30 sit on either side of the limit: 29 / 2 - 2 is 12 in integer arithmetic,
        // 30 / 2 - 2 is 13.
        const struct
        {
            int size;
            bool pointerPainted;
        } rows[] { { 24, true }, { 29, true }, { 30, false }, { 64, false } };

        for (const auto& row : rows)
        {
            CvFlatSliderLookFeel lookAndFeel (juce::Colours::black);
            juce::Slider slider;
            Canvas canvas (row.size, row.size);

            // Position 1 turns the pointer to the end angle, which is where the probe below looks.
            lookAndFeel.drawRotarySlider (canvas.g, 0, 0, row.size, row.size, 1.0f, rotaryStart, rotaryEnd, slider);

            const auto centre = 0.5f * (float) row.size;
            // At 0.3 of the radius the probe lies on a small knob's pointer, but well inside the
            // inner 0.7 edge of a larger knob's arc, where nothing is drawn.
            const auto alongPointer = 0.3f * (float) (row.size / 2 - 2);
            EXPECT_EQ (canvas.isPainted (centre + alongPointer * std::sin (rotaryEnd),
                                         centre - alongPointer * std::cos (rotaryEnd)),
                       row.pointerPainted)
                << row.size << " px";
        }
    }

    TEST (CvFlatSliderLookFeel, DisabledKnobsTakeTheDisabledColour)
    {
        CvFlatSliderLookFeel lookAndFeel (juce::Colour (0xff0000ff));
        lookAndFeel.disabledColour = juce::Colour (0xff00ff00);
        juce::Slider slider;
        slider.setEnabled (false);
        Canvas canvas (64, 64);

        // At position 1 the plain arc covers the whole sweep, so the 9 o'clock probe is sure to
        // land on filled ring.
        lookAndFeel.drawRotarySlider (canvas.g, 0, 0, 64, 64, 1.0f, rotaryStart, rotaryEnd, slider);

        const auto probe = onRing (64, 1.5f * juce::MathConstants<float>::pi);
        EXPECT_EQ (canvas.at (probe.x, probe.y).getARGB(), 0xff00ff00u);
    }

    TEST (CvFlatSliderLookFeel, BarsFillUpToTheirPosition)
    {
        CvFlatSliderLookFeel lookAndFeel (juce::Colour (0xff0000ff));
        juce::Slider slider;
        // Keeps the slider's background from painting the part beyond the bar, which has to stay
        // clear for the second check.
        slider.setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
        Canvas canvas (100, 20);

        // The 40 is a pixel position, not a proportion. The probes at 20 and 60 are each 20 pixels
        // from the bar's end, so the rounding of that edge does not matter.
        lookAndFeel.drawLinearSlider (canvas.g, 0, 0, 100, 20, 40.0f, 0.0f, 100.0f, juce::Slider::LinearBar, slider);

        EXPECT_EQ (canvas.at (20, 10).getARGB(), 0xff0000ffu) << "inside the bar";
        EXPECT_FALSE (canvas.isPainted (60, 10)) << "beyond the bar";
    }

    struct ToggleRow
    {
        const char* name;
        bool boxStyle;
        bool on;
        bool enabled;
        // Column read in the first inner row. In a button 80 wide and 16 high, 8 is the middle of
        // the tick square and 60 is well past it, so the two columns tell a filled square from a
        // filled button.
        float probeX;
        juce::uint32 expected;
    };

    TEST (CvFlatToggleLookFeel, FillsTheTickAreaOnePixelInsideItsOutline)
    {
        constexpr juce::uint32 accent = 0xffdd0b0b;
        constexpr juce::uint32 disabled = 0xffd3d3d3;

        // The off colour is fully transparent, so the off row expects the cleared pixel. The
        // disabled row is also switched on, which shows that being disabled wins over the accent.
        const ToggleRow rows[] {
            { "box style, on: the whole button", true, true, true, 60.0f, accent },
            { "box style, off", true, false, true, 60.0f, 0x00000000 },
            { "box style, disabled", true, true, false, 60.0f, disabled },
            { "tick square, on", false, true, true, 8.0f, accent },
            { "tick square, on: the text area stays clear", false, true, true, 60.0f, 0x00000000 },
        };

        for (const auto& row : rows)
        {
            // The extra parentheses are needed: without them the line would parse as the
            // declaration of a function with parameters named accent and disabled.
            CvFlatToggleLookFeel lookAndFeel ((juce::Colour (accent)), juce::Colour (disabled));
            lookAndFeel.boxStyle = row.boxStyle;
            juce::ToggleButton button;
            // The button has no caption, so no text can colour the probed pixels.
            button.setBounds (0, 0, 80, 16);
            button.setToggleState (row.on, juce::dontSendNotification);
            button.setEnabled (row.enabled);
            Canvas canvas (80, 16);

            lookAndFeel.drawToggleButton (canvas.g, button, false, false);

            // Row 1 lies directly below the top outline, so a fill that starts a pixel too low
            // fails here.
            EXPECT_EQ (canvas.at (row.probeX, 1.0f).getARGB(), row.expected) << row.name << ", first inner row";
            // Column 0 at half height is the left outline in both styles. No scheme is applied, so
            // it is black, or the disabled colour when the button is disabled.
            EXPECT_EQ (canvas.at (0.0f, 8.0f).getARGB(), row.enabled ? 0xff000000 : disabled)
                << row.name << ", outline";
        }
    }
}
