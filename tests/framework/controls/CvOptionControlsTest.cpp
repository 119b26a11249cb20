/*
 * Checks that option controls take their state from a CvOption and that storeInOption writes it
 * back to two places, the option's value and the product's options file under the option's key.
 * Each option is declared before its control, because the control receives a pointer to it and
 * must not outlive it. Storing is an explicit call: the tests change the control silently first,
 * then store.
 */
#include "framework/controls/CvOptionButton.h"
#include "framework/controls/CvOptionComboBox.h"
#include "framework/processor/CvOption.h"
#include "tests/framework/processor/TestProduct.h"

#include <gtest/gtest.h>

namespace
{
    TEST (CvOptionButton, ShowsItsOptionAndWritesItBack)
    {
        TestProduct product;
        CvOption option;
        option.setKey ("EnableThing");
        option.setName ("Enable Thing");
        option.setDescription ("Turns the thing on.");
        // Starts on, so that switching the button off gives a real change to store.
        option.value = 1.0f;

        CvOptionButton button (&option);

        EXPECT_EQ (button.getName(), "EnableThing");
        EXPECT_EQ (button.getButtonText(), "Enable Thing");
        EXPECT_EQ (button.getTooltip(), "Turns the thing on.");
        EXPECT_TRUE (button.getToggleState());
        EXPECT_EQ (button.findColour (juce::Label::textColourId), juce::Colours::white);

        button.setToggleState (false, juce::dontSendNotification);
        button.storeInOption (product);

        EXPECT_EQ (option.value.load(), 0.0f);
        // The fallback of -1 is returned when the key is missing, so reading 0 proves that an
        // entry was written.
        EXPECT_EQ (product.getOptionsFile()->getDoubleValue ("EnableThing", -1.0), 0.0);
    }

    TEST (CvOptionComboBox, ListsTheNamedItemsAndSelectsTheOptionsValue)
    {
        TestProduct product;
        CvComboBoxOption option (4);
        option.setKey ("Size");
        option.itemNames = { "100%", "", "150%", "200%" };
        option.value = 2.0f;

        CvOptionComboBox box (&option);
        box.fillFromOption();

        EXPECT_EQ (box.getName(), "Size");
        EXPECT_FALSE (box.isTextEditable());
        ASSERT_EQ (box.getNumItems(), 3);
        EXPECT_EQ (box.getItemId (1), 3) << "ids keep the item positions";
        EXPECT_EQ (box.getSelectedItemIndex(), 2);

        box.setSelectedItemIndex (0, juce::dontSendNotification);
        box.storeInOption (product);

        EXPECT_EQ (option.value.load(), 0.0f);
        EXPECT_EQ (product.getOptionsFile()->getDoubleValue ("Size", -1.0), 0.0);
    }
}
