#include "kestrum/CvSidechainSelector.h"

#include "framework/lookandfeel/CvColourScheme.h"

#include <cmath>

CvSidechainSelector::Meter::Meter()
{
    setInterceptsMouseClicks (false, false);
}

void CvSidechainSelector::Meter::setLevel (float newLevel)
{
    level = newLevel;

    // A steady signal moves the dot by far less than a pixel from block to
    // block; those steps are not worth a frame.
    if (std::abs (getDiameter() - paintedDiameter) >= smallestVisibleStep)
        repaint();
}

void CvSidechainSelector::Meter::setColourScheme (CvColourScheme* scheme)
{
    colourScheme = scheme;
    repaint();
}

void CvSidechainSelector::Meter::paint (juce::Graphics& g)
{
    if (colourScheme == nullptr)
        return;

    const auto diameter = getDiameter();
    paintedDiameter = diameter;
    g.setColour (colourScheme->getAccentColour());
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (getLocalBounds().toFloat().getCentre()));
}
