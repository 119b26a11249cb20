/*
 * Paints a round window button from plain shapes and colours, using no images. The constructor
 * stores the shape and a scheme pointer it does not own, so a scheme that is set must outlive the
 * button. Colours are read on each paint, so a changed scheme shows at the next repaint.
 */
#include "framework/lookandfeel/CvLookAndFeelWindowButton.h"

#include "framework/lookandfeel/CvColourScheme.h"

CvLookAndFeelWindowButton::CvLookAndFeelWindowButton (const juce::String& name, CvColourScheme* scheme,
                                                      const juce::Path& shape)
    : juce::Button (name),
      normalShape (shape),
      toggledShape (shape),
      colourScheme (scheme)
{
}

void CvLookAndFeelWindowButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // One default scheme, built at the first paint and shared by buttons that have none.
    static const CvColourScheme defaults;
    const auto& scheme = colourScheme != nullptr ? *colourScheme : defaults;

    const auto cx = (float) getWidth() * 0.5f;
    const auto cy = (float) getHeight() * 0.5f;
    const auto r = juce::jmin (cx, cy) * (isButtonDown ? 0.6f : 0.65f);

    g.setColour (scheme.getBackgroundColour());
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    auto colour = scheme.getAccentColour();

    if (! isEnabled())
        colour = CvColourScheme::withAlpha (colour, 0.6f);
    else if (isMouseOver)
        colour = colour.darker (0.4f);

    g.setColour (colour);
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 0.2f * r);

    // The square's corners lie about 0.78 r from the centre, inside the ring's inner edge at 0.9
    // r.
    const auto inner = juce::Rectangle<float> (cx - 0.55f * r, cy - 0.55f * r, 1.1f * r, 1.1f * r);
    g.fillPath (normalShape, normalShape.getTransformToScaleToFit (inner, true));
}
