/*
 * Checks the options menu that a processor hands out: where its rows stand, how a change travels
 * from a row to the option's value and on to the options file, and how colours reach the rows. The
 * tests share one real file on disk, which the fixture deletes before each test body makes its
 * processors. Running two of these tests at once would therefore mix their values.
 */
#include "framework/controls/CvOptionButton.h"
#include "framework/controls/CvOptionComboBox.h"
#include "framework/editor/CvOptionsMenu.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvOptionsFile.h"
#include "tools/edittest/CvTestEditorProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // The fallback of -1.0 is a value no test expects, so a key that was never written cannot pass
    // for a stored 0.0 or 3.0.
    double stored (const juce::String& key)
    {
        return CvOptionsFile::open ("Corvane Edittest")->getDoubleValue (key, -1.0);
    }

    // Every test starts from the options' defaults.
    struct OptionsMenu : public ::testing::Test
    {
        OptionsMenu() { CvOptionsFileLocation::fileFor ("Corvane Edittest").deleteFile(); }
    };

    // The four options every product has: three on/off rows, then the scale list.
    TEST_F (OptionsMenu, StacksToggleRowsThenListRows)
    {
        CvTestEditorProcessor processor;
        auto& menu = *processor.getOptionsMenu();
        menu.layoutRows();

        ASSERT_EQ (menu.getToggleRows().size(), 3);
        ASSERT_EQ (menu.getComboRows().size(), 1);

        const char* keys[] { "DarkMode", "EnableTooltips", "EnableOpenGL" };

        for (int i = 0; i < 3; ++i)
        {
            // The toggle rows start at y = 60, 76 and 92, so the list row follows at 60 + 3 * 16 =
            // 108. It ends at 124, and 20 more gives the menu height of 144.
            EXPECT_EQ (menu.getToggleRows()[i]->getBounds(), juce::Rectangle<int> (13, 60 + 16 * i, 123, 16)) << i;
            EXPECT_EQ (menu.getToggleRows()[i]->getName(), keys[i]);
        }

        EXPECT_EQ (menu.getComboRows()[0]->getBounds(), juce::Rectangle<int> (13, 108, 123, 16));
        EXPECT_EQ (menu.getComboRows()[0]->getNumItems(), 5);
        EXPECT_EQ (menu.getComboRows()[0]->getItemText (4), "200%");
        EXPECT_EQ (menu.getWidth(), 200);
        EXPECT_EQ (menu.getHeight(), 144) << "the y after the last row plus 20";
        EXPECT_EQ (menu.getLabel().getBounds(), juce::Rectangle<int> (8, 8, 184, 40));
        EXPECT_EQ (menu.getLabel().getText(),
                   "The following options will persist between all instances of the plug-in.");
    }

    TEST_F (OptionsMenu, WritesAChangeToTheFileAtOnce)
    {
        CvTestEditorProcessor processor;
        auto& menu = *processor.getOptionsMenu();
        auto* tooltips = menu.getToggleRows()[1];

        tooltips->setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (processor.getTooltipsOption()->value.load(), 0.0f);
        EXPECT_EQ (stored ("EnableTooltips"), 0.0);

        // The list stores the index of the chosen row and not its percentage, so the fourth entry
        // is written as 3.0.
        menu.getComboRows()[0]->setSelectedItemIndex (3, juce::sendNotificationSync);
        EXPECT_EQ (processor.getInterfaceScaleOption()->value.load(), 3.0f);
        EXPECT_EQ (stored ("InterfaceSize"), 3.0);
    }

    // Another instance's change shows when the menu is next shown.
    TEST_F (OptionsMenu, ShowsWhatAnotherInstanceWroteOnceRefreshed)
    {
        CvTestEditorProcessor first;
        CvTestEditorProcessor second;

        first.getOptionsMenu()->getToggleRows()[1]->setToggleState (false, juce::sendNotificationSync);
        EXPECT_TRUE (second.getOptionsMenu()->getToggleRows()[1]->getToggleState()) << "not before it is refreshed";

        // Reloading comes first so that the second processor holds the new value by the time the
        // refresh copies the options to its rows.
        second.reloadOptionsFile();
        second.getOptionsMenu()->refreshFromOptions();

        EXPECT_FALSE (second.getOptionsMenu()->getToggleRows()[1]->getToggleState());
        EXPECT_EQ (second.getTooltipsOption()->value.load(), 0.0f);
    }

    TEST_F (OptionsMenu, TakesTheSchemesColours)
    {
        CvTestEditorProcessor processor;
        auto& menu = *processor.getOptionsMenu();
        auto& scheme = *processor.getColourScheme();
        scheme.colours[CvColourScheme::background] = juce::Colour (0xff191919);
        scheme.colours[CvColourScheme::text] = juce::Colour (0xfffefefe);

        // The colours were written straight into the scheme's array, so the menu is told to take
        // them over before anything is read.
        menu.applyColourScheme();
        menu.layoutRows();

        EXPECT_EQ (menu.getBackgroundColour().getARGB(), 0xff191919u);
        EXPECT_EQ (menu.getLabel().findColour (juce::Label::textColourId).getARGB(), 0xfffefefeu);
        EXPECT_EQ (menu.getComboRows()[0]->findColour (juce::ComboBox::textColourId).getARGB(), 0xfffefefeu);
        EXPECT_EQ (menu.getCvLookAndFeel().getPopupMenuFont().getTypefaceName(), "Futura");

        const auto image = menu.createComponentSnapshot (menu.getLocalBounds());
        // This point is right of the rows, which end at x = 136, and below the last one, which
        // ends at y = 124, so only the background shows here.
        EXPECT_EQ (image.getPixelAt (195, 140).getARGB(), 0xff191919u);
    }
}
