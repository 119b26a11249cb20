#include "kestrum/CvSidechainSelector.h"

#include "framework/lookandfeel/CvColourScheme.h"

CvSidechainSelector::Meter::Meter()
{
    setInterceptsMouseClicks (false, false);
}

void CvSidechainSelector::Meter::setLevel (float newLevel)
{
    if (level == newLevel)
        return;

    level = newLevel;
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
    g.setColour (colourScheme->getAccentColour());
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (getLocalBounds().toFloat().getCentre()));
}
