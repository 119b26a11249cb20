/*
 * Tests the panel whose toggles lock groups of parameters against preset changes. The locks
 * themselves live in the processor: a click writes them, and a timer callback reads them back into
 * the toggles, so a toggle can differ from the locks until the next poll. Groups may share a
 * parameter, which is where most of the special cases come from. The tests call the timer callback
 * by hand where the panel is not open, and the last one checks that the locks hold when presets
 * load, on reset and on randomise.
 */
#include "framework/editor/CvLockSelector.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvParameter.h"
#include "tools/edittest/CvTestEditorProcessor.h"

#include <gtest/gtest.h>

namespace
{
    enum
    {
        gain = CvTestEditorProcessor::gainIndex,
        mode = CvTestEditorProcessor::modeIndex,
        enable = CvTestEditorProcessor::enableIndex,
        width = CvTestEditorProcessor::widthIndex
    };

    // The three groups the test editor registers; "Mode" and "Shape" share
    // the switch.
    struct LockSelector : public ::testing::Test
    {
        LockSelector()
        {
            // Toggles are numbered in the order the groups are added, so 0 is "Gain", 1 is "Mode"
            // and 2 is "Shape". A group takes one index or a list.
            selector.addGroup ("Gain", gain);
            selector.addGroup ("Mode", { mode, enable });
            selector.addGroup ("Shape", { enable, width });
        }

        void click (int toggle)
        {
            auto* button = selector.getToggle (toggle);
            // The notification is sent synchronously, so the locks have changed by the time this
            // returns and can be checked on the next line.
            button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
        }

        bool locked (int index) { return processor.isParameterLocked (index); }

        // Comes before the selector, which keeps working on this processor and so must not outlive
        // it.
        CvTestEditorProcessor processor;
        CvLockSelector selector { &processor };
    };

    TEST_F (LockSelector, GrowsWithItsGroups)
    {
        EXPECT_EQ (selector.getWidth(), 120);
        // Three groups give 3 * 15 + 70 = 115.
        EXPECT_EQ (selector.getHeight(), 115) << "15 per group plus 70";

        // The rows start at y 60, 75 and 90; each toggle is 16 high, one more than the step
        // between them.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (selector.getToggle (i)->getBounds(), juce::Rectangle<int> (4, 60 + 15 * i, 112, 16)) << i;

        EXPECT_EQ (selector.getToggle (1)->getButtonText(), "Mode");
        EXPECT_EQ (selector.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 112, 48));
        EXPECT_EQ (selector.getLabel().getText(), "Lock the following parameter groups on preset change:");
        EXPECT_EQ (selector.getLabel().getFont().getHeight(), 10.0f);
        EXPECT_EQ (selector.getCvLookAndFeel().getLabelFont (selector.getLabel()).getTypefaceName(), "Futura");
    }

    TEST (CvLockSelector, AFixedPanelKeepsItsSizeAndMovesItsTogglesWhenResized)
    {
        CvTestEditorProcessor processor;
        CvLockSelector selector (&processor);
        selector.setLayout (CvLockSelector::Layout::fixedSize);
        selector.addGroup ("Gain", { gain });
        selector.addGroup ("Mix", { mode });

        EXPECT_EQ (selector.getBounds().getWidth(), 120);
        EXPECT_EQ (selector.getHeight(), 140);
        EXPECT_EQ (selector.getToggle (1)->getBounds(), juce::Rectangle<int> (13, 75, 123, 16));

        // The height has to differ from the present 140, as a component is only laid out again
        // when its size really changes. Until then the toggles stay where addGroup() put them.
        selector.setSize (120, 150);
        EXPECT_EQ (selector.getToggle (1)->getBounds(), juce::Rectangle<int> (4, 63, 79, 16));
    }

    TEST_F (LockSelector, AToggleLocksItsWholeGroupAndSharedLocksClearTogether)
    {
        click (1);
        EXPECT_TRUE (locked (mode));
        EXPECT_TRUE (locked (enable));
        EXPECT_FALSE (locked (gain));
        EXPECT_FALSE (locked (width));

        // The shared switch is locked already, so only the width is new here.
        click (2);
        EXPECT_TRUE (locked (width));

        // Switching "Mode" off also clears the switch that "Shape" shares.
        click (1);
        EXPECT_FALSE (locked (mode));
        EXPECT_FALSE (locked (enable));
        EXPECT_TRUE (locked (width));

        // The panel is not open, so its timer is not running and the poll is made by hand. A
        // toggle shows on if at least one parameter of its group is locked: the width keeps
        // "Shape" on, while "Mode" has none left.
        selector.timerCallback();
        EXPECT_FALSE (selector.getToggle (1)->getToggleState());
        EXPECT_TRUE (selector.getToggle (2)->getToggleState()) << "one of its parameters is still locked";
    }

    TEST_F (LockSelector, ANewPanelShowsTheLocksTheParametersHold)
    {
        processor.setParameterLocked (enable, true);

        CvLockSelector reopened (&processor);
        reopened.addGroup ("Gain", gain);
        reopened.addGroup ("Mode", { mode, enable });
        EXPECT_FALSE (reopened.getToggle (1)->getToggleState()) << "every toggle starts off";

        // The lock was set before this panel existed, so it appears only once the panel has read
        // the processor.
        reopened.timerCallback();
        EXPECT_FALSE (reopened.getToggle (0)->getToggleState());
        EXPECT_TRUE (reopened.getToggle (1)->getToggleState());
    }

    // Closed, the panel has nothing to show and does not poll; placed in the
    // preset bar's popup it shows the locks at once and follows them.
    TEST_F (LockSelector, PollsTheLocksOnlyWhileOpen)
    {
        EXPECT_FALSE (selector.isTimerRunning()) << "closed";
        processor.setParameterLocked (gain, true);

        juce::Component popup;
        // The popup is not put on the desktop, so isShowing() would be false here; polling has to
        // start from the panel being visible in a parent. No message loop runs either, so the
        // toggle must be updated during this very call.
        popup.addAndMakeVisible (selector);
        EXPECT_TRUE (selector.isTimerRunning()) << "open";
        EXPECT_TRUE (selector.getToggle (0)->getToggleState()) << "the lock shows as the panel opens";

        // Taken out before the popup goes out of scope, as the panel belongs to the fixture and
        // lives on.
        popup.removeChildComponent (&selector);
        EXPECT_FALSE (selector.isTimerRunning()) << "closed again";
    }

    TEST_F (LockSelector, TakesTheSchemesColours)
    {
        // A reference to the processor's own scheme: the edits below change it in place, but the
        // panel keeps its old colours until it is told to apply them.
        auto& scheme = *processor.getColourScheme();
        scheme.colours[CvColourScheme::background] = juce::Colour (0xff191919);
        scheme.colours[CvColourScheme::text] = juce::Colour (0xfffefefe);
        EXPECT_EQ (selector.getBackgroundColour().getARGB(), 0x00000000u) << "transparent until colours are applied";

        selector.applyColourScheme();

        EXPECT_EQ (selector.getBackgroundColour().getARGB(), 0xff191919u);
        EXPECT_EQ (selector.getLabel().findColour (juce::Label::textColourId).getARGB(), 0xfffefefeu);
        EXPECT_EQ (selector.getToggleLookAndFeel().textColour.getARGB(), 0xfffefefeu);
        const auto image = selector.createComponentSnapshot (selector.getLocalBounds());
        // This point is right of the label, which ends at x 112, and above the first toggle at y
        // 60, so only the background is painted there.
        EXPECT_EQ (image.getPixelAt (118, 2).getARGB(), 0xff191919u);
    }

    // A locked parameter keeps its value through everything that sets many
    // parameters at once.
    TEST_F (LockSelector, LockedGroupsKeepTheirValuesWhenAPresetLoads)
    {
        juce::TemporaryFile preset (".cvp");

        // The preset stores 1.0 for all four, and they are then set to 0.0, so after loading a 1.0
        // marks a parameter that followed the preset and a 0.0 one that was held.
        for (auto index : { gain, mode, enable, width })
            processor.getCvParameter (index)->setValueNotifyingHost (1.0f);

        ASSERT_TRUE (processor.savePresetFile (preset.getFile()));

        for (auto index : { gain, mode, enable, width })
            processor.getCvParameter (index)->setValueNotifyingHost (0.0f);

        click (1); // "Mode": mode and enable
        processor.loadPresetFile (preset.getFile());

        EXPECT_EQ (processor.getCvParameter (gain)->getValue(), 1.0f);
        EXPECT_EQ (processor.getCvParameter (width)->getValue(), 1.0f);
        EXPECT_EQ (processor.getCvParameter (mode)->getValue(), 0.0f) << "locked";
        EXPECT_EQ (processor.getCvParameter (enable)->getValue(), 0.0f) << "locked";

        processor.resetToDefaults();
        EXPECT_EQ (processor.getCvParameter (gain)->getValue(), 0.5f) << "reset";
        EXPECT_EQ (processor.getCvParameter (enable)->getValue(), 0.0f) << "reset leaves the locked alone";

        // A lock holds only against changes to many parameters at once; setting a single one still
        // works. 0.5 is a fresh value to recognise after the randomise.
        processor.getCvParameter (mode)->setValueNotifyingHost (0.5f);
        processor.randomizeParameters();
        EXPECT_EQ (processor.getCvParameter (mode)->getValue(), 0.5f) << "randomise leaves the locked alone";

        // The second click unlocks the group, and the same preset now reaches it.
        click (1);
        processor.loadPresetFile (preset.getFile());
        EXPECT_EQ (processor.getCvParameter (mode)->getValue(), 1.0f) << "unlocked again";
    }
}
