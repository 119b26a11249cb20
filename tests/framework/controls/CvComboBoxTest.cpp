/*
 * Covers choice boxes: filling the list from a parameter, passing a user's choice on and following
 * the parameter otherwise. A user's change sets userChangePending, and the next
 * updateFromParameter writes the box's choice and clears the mark; with nothing pending, the same
 * call copies the parameter into the box. Item ids are the parameter's item positions plus one,
 * which leaves 0 free to mean that nothing was chosen. The tests call updateFromParameter
 * themselves to act as the poll.
 */
#include "framework/controls/CvComboBox.h"
#include "framework/controls/CvComboBoxLR.h"
#include "framework/processor/CvParameterComboBox.h"
#include "tests/framework/controls/ControlTestSupport.h"
#include "tests/framework/processor/TestProduct.h"

#include <gtest/gtest.h>

namespace
{
    using namespace ControlTestSupport;

    // The cast gives null if modeIndex names another kind of parameter. Callers use the result
    // without a check, so the product must keep a choice parameter at that index.
    CvParameterComboBox* modeOf (TestProduct& product)
    {
        return dynamic_cast<CvParameterComboBox*> (product.getCvParameter (TestProduct::modeIndex));
    }

    TEST (CvComboBox, TakesItsItemsFromTheChoiceParameter)
    {
        TestProduct product;
        // With three items, the normalised values are 0, 0.5 and 1, so 0.5 is the middle item at
        // index 1.
        modeOf (product)->setValue (0.5f);
        CvComboBox box ("Mode");

        box.setParameter (modeOf (product));

        ASSERT_EQ (box.getNumItems(), 3);
        EXPECT_EQ (box.getItemText (0), "Linked");
        EXPECT_EQ (box.getItemText (2), "Independent");
        EXPECT_EQ (box.getItemId (2), 3);
        EXPECT_EQ (box.getSelectedItemIndex(), 1) << "the item at the parameter's index";
        EXPECT_EQ (box.maxItemIndex, 2);
        EXPECT_EQ (box.parameter, box.choiceParameter);
        EXPECT_FALSE (box.isTextEditable());
    }

    TEST (CvComboBox, SkipsUnnamedItems)
    {
        CvParameterComboBox choice ("Choice", 0.0f, 3, "Choice");
        choice.setItemName (0, "First");
        choice.setItemName (1, "");
        choice.setItemName (2, "Third");
        CvComboBox box ("Choice");

        box.setParameter (&choice);

        // The empty name leaves a gap between position and index: "Third" is at index 1 of the
        // box, but its id of 3 still leads back to position 2 in the parameter. maxItemIndex
        // counts the entries really in the box, so it is 1 here.
        ASSERT_EQ (box.getNumItems(), 2);
        EXPECT_EQ (box.getItemId (1), 3) << "ids keep the item positions";
        EXPECT_EQ (box.maxItemIndex, 1);
    }

    // A user's choice reaches the host as one gesture, and again on the next
    // poll, which then clears the pending mark.
    TEST (CvComboBox, WritesAUserChoiceAndFollowsTheParameterOtherwise)
    {
        TestProduct product;
        auto* mode = modeOf (product);
        CvComboBox box ("Mode");
        box.bindToParameter (product, TestProduct::modeIndex);
        box.setParameter (mode);
        HostLog log;
        product.addListener (&log);

        // Set without notification, so the explicit call that follows is the only source of the
        // first write.
        box.setSelectedItemIndex (2, juce::dontSendNotification);
        box.selectionChangedByUser();

        const auto index = juce::String (mode->getParameterIndex());
        EXPECT_FLOAT_EQ (mode->getValue(), 1.0f);
        EXPECT_EQ (log.text(), "begin " + index + ", value " + index + " 1.000, end " + index);
        EXPECT_TRUE (box.userChangePending);

        box.updateFromParameter();
        EXPECT_FALSE (box.userChangePending) << "the poll writes the pending choice once more";
        // Two gestures of begin, value and end: one written at once, one by the poll.
        EXPECT_EQ (log.entries.size(), 6);

        // With no change pending the parameter wins. If the mark had stayed set, the poll would
        // write the box's old choice again instead of moving to the first item.
        mode->setValue (0.0f);
        box.updateFromParameter();
        EXPECT_EQ (box.getSelectedItemIndex(), 0) << "the poll follows the parameter";
        EXPECT_EQ (box.selectedIndex, 0);
        product.removeListener (&log);
    }

    // The pop-up list of every choice box ends here: a chosen item becomes
    // the user's choice, which the next poll writes; a list closed without a
    // choice leaves the box and the host alone.
    TEST (CvComboBox, AClosedListWritesOnlyAChoice)
    {
        struct Row
        {
            const char* name;
            // What the pop-up list returns: 0 when it is dismissed, otherwise the id of the chosen
            // item, so 3 selects index 2.
            int result;
            bool pending;
            int selected;
            // Counted after the poll. One gesture makes three entries, so a choice has to be
            // written exactly once in total.
            int hostEntries;
        };

        const Row rows[] {
            { "closed without a choice", 0, false, 1, 0 },
            { "the third item chosen", 3, true, 2, 3 },
        };

        for (const auto& row : rows)
        {
            TestProduct product;
            auto* mode = modeOf (product);
            // Starts on the middle item, so an untouched selection of 1 can be told from a box
            // that fell back to the first item.
            mode->setValue (0.5f);
            CvComboBoxLR box ("Mode");
            box.bindToParameter (product, TestProduct::modeIndex);
            box.setParameter (mode);
            HostLog log;
            product.addListener (&log);

            box.choiceListClosed (row.result);
            EXPECT_EQ (box.userChangePending, row.pending) << row.name;
            EXPECT_EQ (box.getSelectedItemIndex(), row.selected) << row.name;

            box.updateFromParameter();
            EXPECT_EQ (log.entries.size(), row.hostEntries) << row.name << ": " << log.text();
            product.removeListener (&log);
        }
    }

    struct ArrowRow
    {
        const char* name;
        bool right;
        int from;
        int expected;
    };

    TEST (CvComboBoxLR, ArrowsStepThroughTheItemsAndWrap)
    {
        // With three items the last index is 2, so a step right from 2 lands on 0 and a step left
        // from 0 lands on 2.
        const ArrowRow rows[] {
            { "right from the first", true, 0, 1 },
            { "right from the last wraps to the first", true, 2, 0 },
            { "left from the last", false, 2, 1 },
            { "left from the first wraps to the last", false, 0, 2 },
        };

        for (const auto& row : rows)
        {
            TestProduct product;
            auto* mode = modeOf (product);
            CvComboBoxLR box ("Mode");
            // No product is bound here; setting the parameter alone is enough for an arrow to
            // write to it.
            box.setParameter (mode);
            box.setSelectedItemIndex (row.from, juce::dontSendNotification);

            box.buttonClicked (row.right ? &box.getRightArrow() : &box.getLeftArrow());

            EXPECT_EQ (box.getSelectedItemIndex(), row.expected) << row.name;
            EXPECT_EQ (box.selectedIndex, row.expected) << row.name;
            EXPECT_TRUE (box.userChangePending) << row.name;
            // Index over last index gives the normalised value: a step to index 1 stores 1 / 2 =
            // 0.5. It is read before a poll has run.
            EXPECT_FLOAT_EQ (mode->getValue(), (float) row.expected / 2.0f) << row.name << ": written at once";
        }
    }

    TEST (CvComboBoxLR, ArrowsFillTheRightEndOfTheBox)
    {
        CvComboBoxLR box ("Mode");
        // Each arrow is 10 wide and as tall as the box, so in a width of 120 the left one starts
        // at 100 and the right one at 110.
        box.setSize (120, 20);

        EXPECT_EQ (box.getLeftArrow().getBounds(), juce::Rectangle<int> (100, 0, 10, 20));
        EXPECT_EQ (box.getRightArrow().getBounds(), juce::Rectangle<int> (110, 0, 10, 20));
        EXPECT_EQ (box.getLeftArrow().getName(), "l");
        EXPECT_EQ (box.getRightArrow().getName(), "r");
        EXPECT_EQ (box.getArrowColour().getARGB(), 0xff008000u);
    }

    TEST (CvComboBoxLR, RecolouringReplacesTheArrowColour)
    {
        CvComboBoxLR box ("Mode");
        box.setArrowColour (juce::Colour (0xff123456));

        EXPECT_EQ (box.getArrowColour().getARGB(), 0xff123456u);

        // The drawing shown on the arrow carries the new colour.
        box.setSize (400, 200);
        juce::Image image (juce::Image::ARGB, 100, 200, true);
        juce::Graphics g (image);
        box.getRightArrow().paintEntireComponent (g, false);

        // Pixels on the edge of the shape may be blended with the background, so the search
        // accepts one exact match anywhere instead of relying on a fixed position.
        bool found = false;

        for (int y = 0; y < 200 && ! found; ++y)
            for (int x = 0; x < 100 && ! found; ++x)
                found = image.getPixelAt (x, y).getARGB() == 0xff123456u;

        EXPECT_TRUE (found);
    }
}
