/*
 * Sends the close button through dismiss, so the window and its panel live on for another showing.
 */
#include "framework/editor/CvCreditsWindow.h"

#include "framework/editor/CvCredits.h"

CvCreditsWindow::CvCreditsWindow (CvCredits* credits)
    : juce::DocumentWindow ("About", juce::Colour (0xffff0000), juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    // The window now owns credits and deletes it, so it must come from new.
    setContentOwned (credits, true);
    setVisible (false);
}

CvCreditsWindow::~CvCreditsWindow() = default;

void CvCreditsWindow::closeButtonPressed()
{
    dismiss();
}

void CvCreditsWindow::dismiss()
{
    if (isOnDesktop())
        removeFromDesktop();

    setVisible (false);
}
