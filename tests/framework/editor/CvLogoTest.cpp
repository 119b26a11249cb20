/*
 * Checks the logo strip and its credits window in three ways: on free-standing logos for sizes and
 * starting state, inside an open editor for opening, closing and centring, and by painting a logo
 * into an image. The fixture reaches the logo through the current editor, so its helpers work only
 * after open() and before close().
 */
#include "framework/editor/CvCreditsWindow.h"
#include "framework/editor/CvLogo.h"
#include "tests/framework/editor/EditorTestFixture.h"

namespace
{
    struct LogoTest : public EditorTest
    {
        CvLogo& logo() { return editor().logo; }
        CvCreditsWindow& about() { return logo().getCreditsWindow(); }
        // Calls the click handler directly, so the box has already opened or closed when this
        // returns and no message loop is needed before the checks.
        void clickAbout() { logo().buttonClicked (&logo().getAboutButton()); }
    };
} // namespace

TEST_F (LogoTest, SizeAndAboutArea)
{
    CvLogo lone;
    EXPECT_EQ (lone.getBounds(), juce::Rectangle<int> (0, 0, 170, 30));
    EXPECT_EQ (lone.getAboutButton().getBounds(), juce::Rectangle<int> (8, 8, 158, 18));
    EXPECT_EQ (lone.getAboutButton().getName(), "About Button");
    EXPECT_EQ (lone.getAboutButton().getButtonText(), "about");
    EXPECT_FALSE (lone.getCreditsWindow().isVisible()) << "made hidden";
    EXPECT_FALSE (lone.getCreditsWindow().isOnDesktop());
    EXPECT_EQ (lone.getCreditsWindow().getName(), "About");
    EXPECT_TRUE (lone.getCreditsWindow().isAlwaysOnTop());
    EXPECT_EQ (lone.getCreditsWindow().getContentComponent()->getWidth(), 500);

    CvLogo compact (CvCredits::Layout::compact, "Pendrel");
    EXPECT_EQ (compact.getCreditsWindow().getContentComponent()->getBounds().getWidth(), 400);
    EXPECT_EQ (compact.getCreditsWindow().getContentComponent()->getBounds().getHeight(), 200);
}

TEST_F (LogoTest, AboutOpensAndClosesCentredOverTheEditor)
{
    open();
    // The editor sits away from the origin and later moves to (420, 300), so a box that was
    // centred once and kept its old place would fail the second check.
    window->setTopLeftPosition (200, 150);
    window->addToDesktop (0);
    window->setVisible (true);

    clickAbout();
    EXPECT_TRUE (about().isShowing());
    EXPECT_TRUE (about().isOnDesktop());
    EXPECT_EQ (about().getBounds().getCentre(), window->getScreenBounds().getCentre());
    EXPECT_EQ (about().getContentComponent()->getWidth(), 500) << "it keeps its size";

    clickAbout();
    EXPECT_FALSE (about().isVisible());
    EXPECT_FALSE (about().isOnDesktop());

    // Closed with its own button, then opened again over the editor's new place.
    clickAbout();
    about().closeButtonPressed();
    EXPECT_FALSE (about().isShowing());
    EXPECT_FALSE (about().isOnDesktop());

    window->setTopLeftPosition (420, 300);
    clickAbout();
    EXPECT_TRUE (about().isShowing());
    EXPECT_EQ (about().getBounds().getCentre(), window->getScreenBounds().getCentre());

    // Closing the editor takes the open about box with it.
    close();
    // The count below covers the whole process, so pending messages run first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

TEST_F (LogoTest, TheLogoFollowsTheSkinAtTheNextPaint)
{
    CvLogo lone;
    lone.setLogoColour (juce::Colours::white);
    // Cleared to transparent, which is not equal to opaque black, so untouched pixels add to
    // neither count.
    juce::Image image (juce::Image::ARGB, 170, 30, true);
    {
        juce::Graphics g (image);
        lone.paintEntireComponent (g, true);
    }

    int white = 0, black = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 170; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            white += c == juce::Colours::white ? 1 : 0;
            black += c == juce::Colours::black ? 1 : 0;
        }

    // The image has 170 x 30 = 5100 pixels, so about a tenth must be pure white; blended edge
    // pixels count as neither colour.
    EXPECT_GT (white, 500);
    EXPECT_EQ (black, 0);
}
