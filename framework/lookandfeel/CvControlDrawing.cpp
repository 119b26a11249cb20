/*
 * Paints knobs, bars and choice boxes from plain numbers and a style, so that two look-and-feel
 * classes can share the drawing. Nothing is kept between calls; enabled and hover state are read
 * from the slider at each paint. drawKnob returns the geometry it used, so a caller can lay more
 * on top. drawLinearSlider sends bar styles to drawBar, which ends in drawFrame, and hands other
 * styles back to the look it was given.
 */
#include "framework/lookandfeel/CvControlDrawing.h"

namespace CvControlDrawing
{
    namespace
    {
        // The stroke is centred on the edge, so half of it falls outside the area: a 2 pixel line
        // around x = 10 covers 9 to 11.
        void strokeRectangle (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
        {
            juce::Path outline;
            outline.addRectangle (area);
            g.strokePath (outline, juce::PathStrokeType (thickness));
        }

        void drawFrameLine (juce::Graphics& g, juce::Rectangle<float> frame, float thickness, bool inside)
        {
            if (inside)
                g.drawRect (frame, thickness);
            else
                strokeRectangle (g, frame, thickness);
        }
    } // namespace

    KnobGeometry drawKnob (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, const juce::Slider& slider, const KnobStyle& style, bool bipolar)
    {
        KnobGeometry knob;
        // Integer halves, less a margin of 2: a 29 pixel square gives 14 - 2 = 12 and still takes
        // the small form below, a 30 pixel one gives 13 and takes the large form.
        knob.radius = juce::jmin (width / 2, height / 2) - 2;
        const auto r = (float) knob.radius;
        knob.centreX = (float) x + (float) width * 0.5f;
        knob.centreY = (float) y + (float) height * 0.5f;
        knob.left = knob.centreX - r;
        knob.top = knob.centreY - r;
        knob.diameter = 2.0f * r;
        knob.angle = startAngle + position * (endAngle - startAngle);

        const auto enabled = slider.isEnabled();
        const auto hovered = slider.isMouseOverOrDragging();
        const auto d = knob.diameter;

        if (knob.radius > smallKnobRadius)
        {
            g.setColour (enabled ? style.colour : style.disabledColour);

            juce::Path value;
            // JUCE measures angles clockwise from the top. The bipolar start has to be the turn of
            // the top that lies inside the travel, 2 pi rather than 0 for a travel of 1.2 to 2.8
            // pi, or the arc would sweep the wrong way round.
            value.addPieSegment (knob.left, knob.top, d, d, bipolar ? style.bipolarStart : startAngle, knob.angle,
                                 arcInnerRadius);
            g.fillPath (value);

            juce::Path outline;
            outline.addEllipse (knob.left, knob.top, d, d);
            outline.addPieSegment (knob.left, knob.top, d, d, startAngle, endAngle, arcInnerRadius);
            outline.closeSubPath();
            g.strokePath (outline, juce::PathStrokeType (! enabled ? 0.3f : (hovered ? 2.0f : 0.7f)));
        }
        else
        {
            g.setColour (enabled ? style.colour.withAlpha (hovered ? (juce::uint8) 0xff : style.restingAlpha)
                                 : style.colour);

            juce::Path pointer;
            juce::Path ring;
            // Built around the origin so that one transform turns and places it. With r = 10 and d
            // = 20 the ring is a 2 pixel line at radius 8, and the pointer is 10 long and 4 wide.
            ring.addEllipse (-0.4f * d, -0.4f * d, 0.8f * d, 0.8f * d);
            juce::PathStrokeType (0.1f * d).createStrokedPath (pointer, ring);
            // Added after createStrokedPath, which clears its destination first.
            pointer.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, -r), 0.2f * d);
            g.fillPath (pointer, juce::AffineTransform::rotation (knob.angle).translated (knob.centreX, knob.centreY));
        }

        if (bipolar)
            g.drawLine (knob.centreX, (float) (y - height / 10), knob.centreX, (float) (y + height / 10));

        return knob;
    }

    namespace
    {
        // A bar slider's value (from the middle when bipolar; a vertical bar
        // from the bottom) and its frame, thicker while the mouse is on it.
        void drawBar (juce::Graphics& g, int x, int y, int width, int height, float position,
                      juce::Slider::SliderStyle sliderStyle, const juce::Slider& slider, const BarStyle& style,
                      bool bipolar)
        {
            const auto fx = (float) x;
            const auto fy = (float) y;
            const auto fw = (float) width;
            const auto fh = (float) height;

            juce::Rectangle<float> value;

            if (sliderStyle == juce::Slider::LinearBarVertical)
            {
                // JUCE passes position as a pixel coordinate. The bar ends at fh + 1, the bottom
                // of an area that starts at y = 1: height 98 and position 40 give 59 pixels, 40 to
                // 99.
                value = { fx, position, fw, fh + 1.0f - position };
            }
            else if (bipolar)
            {
                const auto centre = fx + fw * 0.5f;
                // The two cases keep the width from going negative: with x = 0 and width 100,
                // position 70 fills 50 to 70 and position 20 fills 20 to 50.
                value = position >= centre ? juce::Rectangle<float> (centre, fy, position - centre, fh)
                                           : juce::Rectangle<float> (position, fy, centre - position, fh);
            }
            else
            {
                value = { fx, fy, position - fx, fh };
            }

            g.setColour (slider.isEnabled() ? style.fill : style.disabledColour);
            g.fillRect (value);
            drawFrame (g, { fx - 1.0f, fy - 1.0f, fw + 2.0f, fh + 2.0f }, slider, style);
        }
    } // namespace

    bool drawLinearSlider (juce::LookAndFeel_V2& look, juce::Graphics& g, int x, int y, int width, int height,
                           float position, float minPosition, float maxPosition, juce::Slider::SliderStyle sliderStyle,
                           juce::Slider& slider, const BarStyle& style, bool bipolar)
    {
        g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

        if (sliderStyle != juce::Slider::LinearBar && sliderStyle != juce::Slider::LinearBarVertical)
        {
            // The qualified call skips virtual dispatch and gets the V2 thumb; the background call
            // below is virtual, so the look's own override draws the frame.
            look.juce::LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, position, minPosition,
                                                              maxPosition, sliderStyle, slider);
            look.drawLinearSliderBackground (g, x, y, width, height, position, minPosition, maxPosition, sliderStyle,
                                             slider);
            return false;
        }

        drawBar (g, x, y, width, height, position, sliderStyle, slider, style, bipolar);
        return true;
    }

    void drawFrame (juce::Graphics& g, juce::Rectangle<float> frame, const juce::Slider& slider, const BarStyle& style)
    {
        const auto enabled = slider.isEnabled();

        g.setColour (enabled ? style.outline : style.disabledColour);
        drawFrameLine (g, frame, 2.0f, style.frameInside);

        if (enabled && slider.isMouseOverOrDragging())
        {
            g.setColour (style.outline);
            // Same colour over the first line. Laid on the edge it grows 0.65 pixels each way,
            // laid inside it grows 1.3 inwards.
            drawFrameLine (g, frame, 3.3f, style.frameInside);
        }
    }

    void drawComboBox (juce::Graphics& g, int width, int height, juce::Colour background, juce::Colour outline,
                       juce::Rectangle<int> arrowArea)
    {
        g.setColour (background);
        g.fillAll();
        g.setColour (outline);
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);

        if (arrowArea.isEmpty())
            return;

        const auto bx = (float) arrowArea.getX();
        const auto by = (float) arrowArea.getY();
        const auto bw = (float) arrowArea.getWidth();
        const auto bh = (float) arrowArea.getHeight();

        juce::Path arrows;
        // In a 20 by 40 area the tips lie at y = 10 and 30 and the bases at 18 and 22.
        arrows.addTriangle (bx + 0.5f * bw, by + 0.25f * bh, bx + 0.7f * bw, by + 0.45f * bh, bx + 0.3f * bw,
                            by + 0.45f * bh);
        arrows.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.7f * bw, by + 0.55f * bh, bx + 0.3f * bw,
                            by + 0.55f * bh);
        g.fillPath (arrows);
    }
} // namespace CvControlDrawing
