#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The drawing of a knob, a bar and a choice box, shared by the editor's
// look-and-feel and the modulation panel's flat ones. What differs between
// them is only their colours and a few measures, given here as styles.
namespace CvControlDrawing
{
    // Knobs up to this radius are drawn as a ring with a pointer.
    constexpr int smallKnobRadius = 12;
    // The inner radius of a knob's arcs, as a proportion of the outer.
    constexpr float arcInnerRadius = 0.7f;

    // Where a rotary knob lies and where its value points.
    struct KnobGeometry
    {
        int radius;
        float centreX, centreY;
        float left, top, diameter;
        float angle;
    };

    struct KnobStyle
    {
        // The value arc and outline of an enabled knob, and a small knob.
        juce::Colour colour;
        // The value arc and outline of a disabled knob.
        juce::Colour disabledColour;
        // A small knob's alpha while the mouse is not on it.
        juce::uint8 restingAlpha;
        // Where the value arc of a bipolar knob starts: its top.
        float bipolarStart;
    };

    // The value arc (from the start, or from the top when bipolar) and the
    // outline of a knob, or for a small one a ring with a pointer, plus a
    // tick at the top of a bipolar knob.
    KnobGeometry drawKnob (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, const juce::Slider& slider, const KnobStyle& style, bool bipolar);

    struct BarStyle
    {
        juce::Colour fill;
        juce::Colour outline;
        juce::Colour disabledColour;
        // The frame's line lies inside its rectangle (the panel's bars)
        // rather than on it (the editor's).
        bool frameInside;
    };

    // A linear slider as both looks draw it: its background colour; a bar
    // style as a bar (its value, from the middle when bipolar, and its
    // frame, thicker while the mouse is on it); any other style as JUCE's thumb under the look's
    // own frame (its drawLinearSliderBackground). True when it drew a bar.
    bool drawLinearSlider (juce::LookAndFeel_V2& look, juce::Graphics& g, int x, int y, int width, int height,
                           float position, float minPosition, float maxPosition, juce::Slider::SliderStyle sliderStyle,
                           juce::Slider& slider, const BarStyle& style, bool bipolar);

    // The frame of a slider, thicker while the mouse is on it.
    void drawFrame (juce::Graphics& g, juce::Rectangle<float> frame, const juce::Slider& slider, const BarStyle& style);

    // A choice box: filled, outlined, and with an up and a down arrow head
    // in the arrow area when that is not empty.
    void drawComboBox (juce::Graphics& g, int width, int height, juce::Colour background, juce::Colour outline,
                       juce::Rectangle<int> arrowArea);
} // namespace CvControlDrawing
