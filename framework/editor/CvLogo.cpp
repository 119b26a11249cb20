/*
 * Draws the logo artwork in a settable colour, and a click on the button over it opens or closes
 * the about box. Recolouring works by replacement: logoColour is the wanted colour,
 * previousLogoColour the one last put into the artwork, and recolourLogo takes the artwork from
 * the second to the first.
 */
#include "framework/editor/CvLogo.h"

#include "framework/editor/CvArtwork.h"
#include "framework/editor/CvCreditsWindow.h"

namespace
{
    const juce::Rectangle<int> aboutButtonBounds { 8, 8, 158, 18 };
    const juce::Rectangle<float> logoArea { 4.0f, 2.0f, 164.0f, 24.0f };
} // namespace

CvLogo::CvLogo (CvCredits::Layout creditsLayout, const juce::String& productName)
    : buttonLook (juce::Colour (0x00000000))
{
    aboutButton = std::make_unique<juce::TextButton> ("About Button");
    aboutButton->setButtonText ("about");
    aboutButton->setLookAndFeel (&buttonLook);
    aboutButton->addListener (this);
    addAndMakeVisible (*aboutButton);

    logo = CvArtwork::createLogo();
    setSize (logoWidth, logoHeight);

    creditsWindow = std::make_unique<CvCreditsWindow> (new CvCredits (creditsLayout, productName));
    recolourLogo();
}

CvLogo::~CvLogo()
{
    aboutButton->removeListener (this);
    aboutButton->setLookAndFeel (nullptr);
    aboutButton.reset();
    logo.reset();
    creditsWindow.reset();
}

void CvLogo::setLogoColour (juce::Colour colour)
{
    logoColour = colour;
    recolourLogo();
    repaint();
}

void CvLogo::recolourLogo()
{
    // Only parts that are exactly previousLogoColour change, so that member has to follow each
    // replacement, or the next call would look for a colour the artwork no longer has.
    if (logo != nullptr)
        logo->replaceColour (previousLogoColour, logoColour);

    previousLogoColour = logoColour;
}

void CvLogo::resized()
{
    aboutButton->setBounds (aboutButtonBounds);
}

void CvLogo::paint (juce::Graphics& g)
{
    if (logo != nullptr)
        logo->drawWithin (g, logoArea, juce::RectanglePlacement::centred, 1.0f);

    // A colour set without setLogoColour shows from the next paint on.
    recolourLogo();
}

void CvLogo::buttonClicked (juce::Button* button)
{
    if (button != aboutButton.get())
        return;

    if (creditsWindow->isShowing())
    {
        creditsWindow->dismiss();
        return;
    }

    // The box is a desktop window of its own, so its centre is given in screen coordinates.
    if (auto* topLevel = getTopLevelComponent())
        creditsWindow->setCentrePosition (topLevel->getScreenBounds().getCentre());

    creditsWindow->setVisible (true);
    creditsWindow->addToDesktop();
    creditsWindow->toFront (true);
}
