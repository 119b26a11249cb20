#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

// Whether a caption fits the box a control draws it in, measured the way the
// control draws it: the text is fitted into the control's text area as
// Graphics::drawFittedText fits it, then its glyphs are painted at an
// interface scale and the painted pixels are looked at.
namespace CvCaptionFit
{
    struct Area
    {
        // The rectangle the control hands to drawFittedText, at 100 %.
        juce::Rectangle<int> text;
        int maximumLines = 1;
        // 0 is JUCE's default (0.7), as labels and buttons use it.
        float minimumHorizontalScale = 0.0f;
        juce::Justification justification = juce::Justification::centred;
        // Where the caption's ink may fall, at 100 %: the box inside its
        // outline and a pixel of air.
        juce::Rectangle<float> clear;
        // A knob's value sits inside its ring: ink must then also lie within
        // this radius of the clear area's centre (0: no ring).
        float ringRadius = 0.0f;
    };

    struct Measure
    {
        bool whole = false;       // every character shown, none cut off
        float narrowing = 1.0f;   // horizontal scale the caption was squeezed to
        juce::Rectangle<int> ink; // painted pixels at the scale
        bool inkClear = false;    // every painted pixel inside the clear area
        float naturalWidth = 0.0f;
    };

    inline juce::String visibleCharacters (juce::GlyphArrangement& glyphs)
    {
        juce::String text;

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            if (! glyphs.getGlyph (i).isWhitespace())
                text += juce::String::charToString (glyphs.getGlyph (i).getCharacter());

        return text;
    }

    inline float advanceOfVisible (juce::GlyphArrangement& glyphs)
    {
        float total = 0.0f;

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            if (! glyphs.getGlyph (i).isWhitespace())
                total += glyphs.getGlyph (i).getRight() - glyphs.getGlyph (i).getLeft();

        return total;
    }

    inline Measure measure (const juce::Font& font, const juce::String& caption, const Area& area, float scale)
    {
        Measure m;

        juce::GlyphArrangement natural;
        natural.addLineOfText (font, caption.trim(), 0.0f, 0.0f);
        m.naturalWidth = natural.getBoundingBox (0, -1, true).getWidth();

        const auto t = area.text.toFloat();
        juce::GlyphArrangement fitted;
        fitted.addFittedText (font, caption, t.getX(), t.getY(), t.getWidth(), t.getHeight(), area.justification,
                              area.maximumLines, area.minimumHorizontalScale);

        juce::GlyphArrangement plain;
        plain.addLineOfText (font, caption, 0.0f, 0.0f);
        m.whole = visibleCharacters (fitted) == visibleCharacters (plain);

        const auto naturalAdvance = advanceOfVisible (plain);
        m.narrowing = naturalAdvance > 0.0f ? advanceOfVisible (fitted) / naturalAdvance : 1.0f;

        // Paint the glyphs at the scale, as a scaled editor paints them.
        juce::Path outline;
        fitted.createPath (outline);
        const auto transform = juce::AffineTransform::scale (scale);
        const auto bounds = outline.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (2);
        const auto origin = juce::jmin (0, bounds.getX(), bounds.getY());
        const auto size = juce::jmax (bounds.getRight(), bounds.getBottom()) - origin + 1;
        juce::Image image (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::black);
            g.fillPath (outline, transform.translated ((float) -origin, (float) -origin));
        }

        const auto clear = area.clear * scale;
        const auto centre = clear.getCentre();
        const auto radius = area.ringRadius * scale;
        m.inkClear = true;
        int left = size, top = size, right = -1, bottom = -1;

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                if (image.getPixelAt (x, y).getAlpha() == 0)
                    continue;

                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);

                // The pixel's whole square must lie inside.
                const juce::Rectangle<float> pixel ((float) (x + origin), (float) (y + origin), 1.0f, 1.0f);
                bool inside = clear.contains (pixel);

                if (inside && radius > 0.0f)
                    for (auto corner :
                         { pixel.getTopLeft(), pixel.getTopRight(), pixel.getBottomLeft(), pixel.getBottomRight() })
                        inside = inside && corner.getDistanceFrom (centre) <= radius;

                m.inkClear = m.inkClear && inside;
            }

        if (right >= 0)
            m.ink = { left + origin, top + origin, right - left + 1, bottom - top + 1 };

        return m;
    }

    // A caption fits when it is shown whole, squeezed no narrower than it
    // may be, and its ink stays clear of the box's outline (or ring).
    inline ::testing::AssertionResult fits (const juce::Font& font, const juce::String& caption, const Area& area,
                                            float scale, float leastNarrowing)
    {
        const auto m = measure (font, caption, area, scale);

        if (m.whole && m.narrowing >= leastNarrowing - 0.001f && m.inkClear)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure()
               << "\"" << caption << "\" at " << scale * 100.0f << " %: natural width " << m.naturalWidth
               << " for a text area " << area.text.getWidth() << " wide, " << (m.whole ? "whole" : "cut short")
               << ", narrowed to " << m.narrowing << " (least " << leastNarrowing << "), ink " << m.ink.toString()
               << (m.inkClear ? " clear" : " crossing ") << " of " << (area.clear * scale).toString()
               << (area.ringRadius > 0.0f ? " within ring " + juce::String (area.ringRadius * scale) : juce::String());
    }
}

namespace CvCaptionFit
{
    // Every value a knob's label can show, in the font its look draws the
    // label with, fits whole inside the knob's ring: the ring's inner edge is
    // 0.7 of the knob's radius, less its line and a pixel of air.
    inline void expectValuesInsideTheRing (juce::Slider& knob, juce::Label& label,
                                           const std::function<juce::String (float)>& textAt, const juce::String& name)
    {
        const auto font = label.getLookAndFeel().getLabelFont (label);
        const auto radius = (float) (juce::jmin (knob.getWidth() / 2, knob.getHeight() / 2) - 2);
        Area area;
        area.text = label.getBorderSize().subtractedFrom (label.getBounds());
        area.maximumLines = juce::jmax (1, (int) ((float) area.text.getHeight() / font.getHeight()));
        area.minimumHorizontalScale = label.getMinimumHorizontalScale();
        area.justification = label.getJustificationType();
        area.clear = knob.getLocalBounds().toFloat();
        area.ringRadius = 0.7f * radius - 1.0f;

        for (int step = 0; step <= 100; ++step)
        {
            const auto text = textAt ((float) step / 100.0f);

            for (const auto scale : { 1.0f, 1.5f, 2.0f })
                EXPECT_TRUE (fits (font, text, area, scale, 1.0f)) << name << " at " << step << " %";
        }
    }
}
