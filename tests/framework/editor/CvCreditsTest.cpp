/*
 * Pins the layout, fonts and painting of the credits panel in its full and compact forms, and the
 * drawing of the logo and preset icons. Layout is read from the labels' bounds, while colours are
 * read from pixels of a rendered image, since they show only in what is painted. The artwork test
 * recolours each drawable and looks for pixels that escaped the change.
 */
#include "SnapshotSupport.h"
#include "framework/editor/CvArtwork.h"
#include "framework/editor/CvCredits.h"

#include <gtest/gtest.h>

TEST (Credits, FullPanelLayout)
{
    CvCredits credits;
    ASSERT_EQ (credits.getBounds(), juce::Rectangle<int> (0, 0, 500, 400));

    struct Row
    {
        juce::Label& label;
        juce::Rectangle<int> bounds;
    };

    const Row rows[] = { { credits.getVersionLabel(), { 336, 64, 96, 24 } },
                         { credits.getAuthorsLabel(), { 280, 144, 212, 72 } },
                         { credits.getThanksLabel(), { 0, 240, 500, 88 } },
                         { credits.getContactLabel(), { 0, 328, 500, 72 } } };

    // The label's text is added to the bounds and typeface messages, because the same checks run
    // for four labels.
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.label.getBounds(), row.bounds) << row.label.getText();
        EXPECT_EQ (row.label.getName(), "new label");
        EXPECT_EQ (row.label.getFont().getTypefaceName(), "Futura") << row.label.getText();
        EXPECT_EQ (row.label.getFont().getHeight(), 15.0f);
        EXPECT_TRUE (row.label.getJustificationType() == juce::Justification::centred);
        EXPECT_FALSE (row.label.isEditable());
    }

    EXPECT_EQ (credits.getVersionLabel().getText(), "1.0.0");
    EXPECT_TRUE (credits.getAuthorsLabel().getText().startsWith ("by\n"));
    EXPECT_TRUE (credits.getThanksLabel().getText().startsWith ("Thanks:\n"));
    // Cutting off the last line must leave text that still holds a line break, which takes at
    // least three lines. With no break at all the whole text comes back and the check fails.
    EXPECT_EQ (credits.getContactLabel().getText().upToLastOccurrenceOf ("\n", false, false).containsChar ('\n'), true)
        << "three lines";
    // The full panel has no product label, so callers must test the pointer before they use it.
    EXPECT_EQ (credits.getProductLabel(), nullptr);
}

TEST (Credits, CompactPanelLayout)
{
    CvCredits credits (CvCredits::Layout::compact, "Pendrel");
    ASSERT_EQ (credits.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));
    // Stops the test here if the label is missing, since the checks below dereference the pointer.
    ASSERT_NE (credits.getProductLabel(), nullptr);

    EXPECT_EQ (credits.getVersionLabel().getBounds(), juce::Rectangle<int> (0, 0, 168, 24));
    EXPECT_EQ (credits.getProductLabel()->getBounds(), juce::Rectangle<int> (0, 40, 400, 72));
    EXPECT_EQ (credits.getThanksLabel().getBounds(), juce::Rectangle<int> (0, 120, 400, 24));
    // This box shares rows 128 to 143 with the thanks label above and columns 128 to 167 with the
    // contact label, so moving one of them changes what overlaps.
    EXPECT_EQ (credits.getAuthorsLabel().getBounds(), juce::Rectangle<int> (0, 128, 168, 72));
    EXPECT_EQ (credits.getContactLabel().getBounds(), juce::Rectangle<int> (128, 144, 272, 56));

    EXPECT_EQ (credits.getProductLabel()->getText(), "Pendrel");
    EXPECT_EQ (credits.getProductLabel()->getFont().getHeight(), 60.0f);
    EXPECT_EQ (credits.getProductLabel()->getFont().getTypefaceName(), "LFT Etica");
    EXPECT_EQ (credits.getThanksLabel().getFont().getHeight(), 15.0f);
}

// Colours read from what the panels paint: white everywhere but the picture
// (full panel only) and the black lettering.
TEST (Credits, PaintsWhiteWithThePictureOnlyInTheFullPanel)
{
    CvCredits full;
    const auto image = SnapshotSupport::snapshot (full, "credits-full");
    // Both points lie outside the picture's box, which spans x 37 to 279 and y 51 to 223, and
    // outside the label boxes.
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (498, 200), juce::Colours::white);

    int pictureColoured = 0, pictureRed = 0;
    for (int y = 51; y < 51 + 173; ++y)
        for (int x = 37; x < 37 + 243; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            pictureColoured += c != juce::Colours::white ? 1 : 0;
            pictureRed += (c.getRed() > 180 && c.getGreen() < 80) ? 1 : 0;
        }
    // The box holds 243 * 173 = 42039 pixels, so more than 21019 of them must differ from white.
    EXPECT_GT (pictureColoured, 243 * 173 / 2) << "the picture fills its box";
    EXPECT_GT (pictureRed, 50) << "the accent arcs";

    int lettering = 0;
    // These are the bounds of the version label in the full layout, { 336, 64, 96, 24 }; if the
    // label moves, the loops must move with it.
    for (int y = 64; y < 88; ++y)
        for (int x = 336; x < 432; ++x)
            lettering += image.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_GT (lettering, 10) << "the version is lettered in black";

    CvCredits compact (CvCredits::Layout::compact, "Pendrel");
    const auto small = SnapshotSupport::snapshot (compact, "credits-compact");
    EXPECT_EQ (small.getPixelAt (390, 30), juce::Colours::white);
    // This corner lies inside the authors label, whose centred text leaves it blank.
    EXPECT_EQ (small.getPixelAt (5, 195), juce::Colours::white);
}

TEST (Artwork, IconsAndLogoAreDrawnInOneColourThatCanBeReplaced)
{
    std::vector<std::unique_ptr<juce::Drawable>> drawables;
    // The logo is index 0 in the failure messages and the icons follow as 1 to 6, in the order of
    // the list below.
    drawables.push_back (CvArtwork::createLogo());
    for (auto icon : { CvArtwork::PresetIcon::save, CvArtwork::PresetIcon::load, CvArtwork::PresetIcon::options,
                       CvArtwork::PresetIcon::previous, CvArtwork::PresetIcon::next, CvArtwork::PresetIcon::lock })
        drawables.push_back (CvArtwork::createPresetIcon (icon));

    for (size_t i = 0; i < drawables.size(); ++i)
    {
        auto& drawable = drawables[i];
        ASSERT_FALSE (drawable->getDrawableBounds().isEmpty()) << i;
        // replaceColour() returns true only if it changed something, so this also proves that
        // black was there to replace.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colours::white)) << i << ": drawn black";

        // The image starts out transparent, so a pixel with full alpha must have been drawn.
        juce::Image image (juce::Image::ARGB, 96, 48, true);
        {
            // The inner scope ends the Graphics before the pixels are read, so the drawing is
            // complete by then.
            juce::Graphics g (image);
            drawable->drawWithin (g, { 0.0f, 0.0f, 96.0f, 48.0f }, juce::RectanglePlacement::centred, 1.0f);
        }

        int white = 0, other = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 96; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Half-covered pixels at the edges are left out, as their blended values would not
                // compare exactly with white.
                if (c.getAlpha() == 255)
                    (c == juce::Colours::white ? white : other) += 1;
            }
        EXPECT_GT (white, 40) << i;
        EXPECT_EQ (other, 0) << i << ": no colour of its own";
    }
}
