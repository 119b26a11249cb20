/*
 * Tests a combo box that draws level dots for the channels of the chosen source. The fixture
 * builds a box with two items and a colour scheme; tests set channel counts, an item or levels,
 * then read the dots' visibility, position, size and pixels. Positions follow a change of counts
 * at once, while visibility waits for a timer unless updateVisibleMeters is called directly.
 */
#include "kestrum/CvSidechainComboBox.h"
#include "tests/kestrum/editor/KestrumDisplayTestSupport.h"

namespace
{
    using namespace KestrumDisplayTestSupport;

    struct SidechainBoxTest : public ::testing::Test
    {
        SidechainBoxTest()
        {
            box.addItem ("Input", 1);
            box.addItem ("Sidechain", 2);
            box.setBounds (5, 284, 86, 24);
            box.setColourScheme (&scheme);
        }

        void choose (int id)
        {
            // No notification is sent, so the update is made by hand on the next line and the
            // tests need not wait for the timer.
            box.setSelectedId (id, juce::dontSendNotification);
            box.updateVisibleMeters();
        }

        // "x@position" for each dot that shows.
        juce::String shownDots()
        {
            juce::StringArray dots;

            for (int i = 0; i < CvSidechainComboBox::maxMeters; ++i)
                if (box.getMeter (i).isVisible())
                    dots.add (juce::String (i) + "@" + juce::String (box.getMeter (i).getX()));

            return dots.joinIntoString (" ");
        }

        // Declared before the box, which is given a pointer to it, so the box is destroyed first.
        CvColourScheme scheme = darkScheme();
        CvSidechainComboBox box { "Sidechain" };
    };

    TEST (CvSidechainComboBox, DotSizeFollowsTheRmsLevel)
    {
        struct Case
        {
            float rms;
            float diameter;
        };

        // Levels beyond full scale stay at 12 and very low ones at 3. At -60 dB, halfway up from
        // -120 dB, the dot is 3 + 9 x 0.125 = 4.125, so growth is slow at first.
        for (const auto& c : { Case { 1.0f, 12.0f }, Case { 2.0f, 12.0f }, Case { 0.0f, 3.0f },
                               Case { (float) gainFor (-120.0), 3.0f }, Case { (float) gainFor (-60.0), 4.125f } })
        {
            CvSidechainSelector::Meter meter;
            meter.setLevel (CvSidechainComboBox::levelForRms (c.rms));
            EXPECT_NEAR (meter.getDiameter(), c.diameter, 1.0e-3f) << "RMS " << c.rms;
        }
    }

    TEST_F (SidechainBoxTest, ShowsTheDotsOfTheChosenSource)
    {
        // Sidechain dots are numbered straight after the main channels: with one main channel they
        // are 1 and 2, with two they start at 2. A pair sits at 46 and 62, a single dot midway at
        // 54.
        struct Case
        {
            int main, sidechain, chosenId;
            const char* dots;
        };

        // clang-format off
        const Case cases[] = {
            { 1, 2, 1, "0@54" },          // mono input: one dot, further in
            { 1, 2, 2, "1@46 2@62" },     // its stereo sidechain
            { 2, 1, 1, "0@46 1@62" },
            { 2, 1, 2, "2@54" },
            { 2, 0, 2, "" },              // no sidechain channels: nothing to show
            { 2, 2, 2, "2@46 3@62" },
        };
        // clang-format on

        for (const auto& c : cases)
        {
            box.setChannelCounts (c.main, c.sidechain);
            choose (c.chosenId);
            EXPECT_EQ (shownDots(), c.dots) << c.main << " + " << c.sidechain << ", item " << c.chosenId;
        }

        EXPECT_EQ (box.getMeter (0).getHeight(), 24) << "each dot is a square of the box's height";
    }

    TEST_F (SidechainBoxTest, VisibilitySettlesAfterTheCountsStopChanging)
    {
        choose (1);
        EXPECT_EQ (shownDots(), "0@46 1@62");

        box.setChannelCounts (1, 2);
        // Dot 1 was the second main channel and is now the first sidechain channel, so it has
        // moved to 46 but has not been hidden yet.
        EXPECT_EQ (shownDots(), "0@54 1@46") << "laid out at once, shown as before";

        // Its timer fires 40 ms later; a loaded machine may take longer.
        for (int waited = 0; waited < 3000 && shownDots() != "0@54"; waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_EQ (shownDots(), "0@54") << "once the timer has fired";
    }

    TEST_F (SidechainBoxTest, DotsTakeTheLevelsAndTheAccentColour)
    {
        choose (1);
        box.setMeterLevel (0, 1.0f);
        box.setMeterLevel (1, 0.0f);
        EXPECT_FLOAT_EQ (box.getMeter (0).getDiameter(), 12.0f);
        EXPECT_FLOAT_EQ (box.getMeter (1).getDiameter(), 3.0f);

        auto& dot = box.getMeter (0);
        const auto image = dot.createComponentSnapshot (dot.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (near (image.getPixelAt (12, 12), scheme.getAccentColour()));
        // A full dot has a radius of 6 around the centre at 12, so a pixel 8 to the left must be
        // transparent.
        EXPECT_EQ (image.getPixelAt (12 - 8, 12).getAlpha(), 0) << "outside the dot";
    }
}
