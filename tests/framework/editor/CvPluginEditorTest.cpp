/*
 * Drives a whole plug-in editor in its window and checks its size, interface scale, polling, host
 * gestures, highlighting, colours and tooltips. The usual path is to set an option or a parameter,
 * call open() or tick(), and then read the editor, its controls or a painted snapshot. An open
 * editor picks up a changed value at a tick, so a check made before the tick sees the old state.
 * The scale tests also set the fixture's display area, which decides whether a scale is kept, and
 * count the warning boxes. A derived fixture builds the editor on a second thread while the
 * message thread is kept busy.
 */
#include "framework/editor/CvHvToolbar.h"
#include "framework/editor/CvLockSelector.h"
#include "modulation/ModulationViewport.h"
#include "modulation/PinComponent.h"
#include "tests/framework/controls/ControlTestSupport.h"
#include "tests/framework/editor/EditorTestFixture.h"
#include "tests/support/CvPixelChecks.h"

#include <thread>

namespace
{
    using namespace ControlTestSupport;

    constexpr int faceWidth = CvTestEditor::baseWidth;
    constexpr int faceHeight = CvTestEditor::baseHeight;
    constexpr int panelHeight = 97;
    constexpr int toolbarHeight = 24;

    // Paints the whole component at scale 1.0, so x and y are the component's own coordinates
    // whatever the interface scale is. Each call renders again and so sees the current state.
    juce::Colour pixelOf (juce::Component& component, int x, int y)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
    }

    using CvPixelChecks::near;

    //==============================================================================
    TEST_F (EditorTest, SizesItselfToFacePanelAndToolbar)
    {
        open();
        auto& e = editor();

        EXPECT_EQ (e.getBaseWidth(), faceWidth);
        EXPECT_EQ (e.getBaseHeight(), faceHeight);
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, faceWidth, faceHeight + toolbarHeight));
        EXPECT_EQ (window->getBounds().getWidth(), e.getWidth()) << "the window takes the editor's size";
        EXPECT_EQ (window->getBounds().getHeight(), e.getHeight());
        EXPECT_EQ (e.getToolbar()->getBounds(), juce::Rectangle<int> (0, faceHeight, faceWidth, toolbarHeight));
        EXPECT_EQ (manager().getParentComponent(), &e) << "the processor's panel is shown in the editor";
        EXPECT_EQ (manager().getBounds(), e.getLocalBounds());
        EXPECT_EQ (e.getFullEditorHeight(), faceHeight + toolbarHeight + panelHeight)
            << "the panel counts whether or not it is shown";

        // Showing the panel only changes the manager's state; the editor and its window grow by
        // the 97 px at the tick that follows.
        manager().setModulationVisible (true);
        tick();

        EXPECT_EQ (e.getModulationPanelHeight(), panelHeight);
        EXPECT_EQ (e.getHeight(), faceHeight + panelHeight + toolbarHeight);
        EXPECT_EQ (window->getHeight(), e.getHeight());
        EXPECT_EQ (e.getToolbar()->getY(), faceHeight + panelHeight) << "the toolbar stays at the bottom";
        EXPECT_EQ (manager().getViewport()->getBottom(), faceHeight + panelHeight)
            << "the slot row sits on the toolbar";

        manager().setModulationVisible (false);
        tick();

        EXPECT_EQ (e.getHeight(), faceHeight + toolbarHeight);
        EXPECT_EQ (window->getHeight(), e.getHeight());
        EXPECT_EQ (e.getToolbar()->getY(), faceHeight);
    }

    TEST_F (EditorTest, ScalesByTheInterfaceSizeOption)
    {
        struct Row
        {
            float option;
            float scale;
        };

        // Each option step adds a quarter: option 3 gives 1 + 3 * 0.25 = 1.75.
        const Row rows[] { { 0.0f, 1.0f }, { 1.0f, 1.25f }, { 2.0f, 1.5f }, { 3.0f, 1.75f }, { 4.0f, 2.0f } };
        // Large enough for every row, so no scale is refused and the option keeps the value that
        // was set.
        display = { 0, 0, 4000, 4000 };

        for (const auto& row : rows)
        {
            setScaleOption (row.option);
            open();
            auto& e = editor();
            const auto s = row.scale;
            const auto name = "option " + juce::String (row.option);

            EXPECT_FLOAT_EQ (e.getInterfaceScale(), s) << name;
            EXPECT_FLOAT_EQ (e.getCvLookAndFeel().interfaceScale, s) << name;
            EXPECT_FLOAT_EQ (manager().getInterfaceScale(), s) << name;
            EXPECT_EQ (e.getWidth(), (int) (faceWidth * s)) << name;
            EXPECT_EQ (e.getHeight(), (int) ((faceHeight + toolbarHeight) * s)) << name;
            EXPECT_EQ (window->getWidth(), e.getWidth()) << name;
            EXPECT_TRUE (e.getTransform() == juce::AffineTransform::scale (s)) << name;
            // The toolbar is placed in unscaled units, so the editor's size is divided by the
            // scale. Both the size and this result are cut to whole pixels, which can lose one: a
            // side of 401 at 1.25 becomes 501, and 501 / 1.25 is cut to 400. The expected value
            // therefore repeats the same arithmetic.
            EXPECT_EQ (e.getToolbar()->getBounds(),
                       juce::Rectangle<int> (0, (int) ((float) e.getHeight() / s - toolbarHeight),
                                             (int) ((float) e.getWidth() / s), toolbarHeight))
                << name;
            EXPECT_EQ (manager().getBounds(), juce::Rectangle<int> (0, 0, faceWidth, faceHeight + toolbarHeight))
                << name << ": the panel lays out in unscaled units";
        }

        // A change made in the options menu takes effect at the next tick.
        setScaleOption (2.0f);
        // The editor stays open here, unlike in the loop, so this covers a change of scale from
        // 200 % to 150 % on a living editor.
        tick();
        EXPECT_EQ (editor().getWidth(), (int) (faceWidth * 1.5f));
    }

    // The check counts the panel even while it is hidden, and 40 px for a title bar.
    TEST_F (EditorTest, KeepsAScaleOnlyWhenTheEditorFitsTheMainDisplay)
    {
        // The smallest area that still fits 125 %. The width needs the face alone, while the
        // height adds 24 + 97 + 40 = 161 px to the face before scaling. An exact fit is accepted,
        // and one pixel less on either side is refused.
        const auto neededWidth = (int) (faceWidth * 1.25f);
        const auto neededHeight = (int) ((faceHeight + toolbarHeight + panelHeight + 40) * 1.25f);

        struct Row
        {
            const char* name;
            juce::Rectangle<int> area;
            bool kept;
        };

        const Row rows[] {
            { "exactly enough", { 0, 0, neededWidth, neededHeight }, true },
            { "one pixel too narrow", { 0, 0, neededWidth - 1, neededHeight }, false },
            { "one pixel too low", { 0, 0, neededWidth, neededHeight - 1 }, false },
        };

        for (const auto& row : rows)
        {
            display = row.area;
            // Set again for each row, because a refusal puts the option back to 0.
            setScaleOption (1.0f);
            open();

            EXPECT_FLOAT_EQ (editor().getInterfaceScale(), row.kept ? 1.25f : 1.0f) << row.name;
            EXPECT_EQ (warningTitles().size(), row.kept ? 0 : 1) << row.name;
            // Clears the box of a refused row, so the next row counts its warnings from none.
            dismissWarnings();
        }
    }

    TEST_F (EditorTest, ARefusedScaleFallsBackTo100PercentWithOneWarningAndIsStored)
    {
        display = { 0, 0, 700, 500 };
        setScaleOption (4.0f);
        // Puts 4.0 in the file first, so the 0.0 read back below proves that the refusal overwrote
        // it and is not just a default.
        processor.writeOption (processor.getInterfaceScaleOption());
        open();

        EXPECT_FLOAT_EQ (editor().getInterfaceScale(), 1.0f);
        EXPECT_EQ (editor().getWidth(), faceWidth);
        EXPECT_EQ (processor.getInterfaceScaleOption()->value.load(), 0.0f);
        EXPECT_EQ (storedOption ("InterfaceSize"), 0.0) << "the next editor opens at 100 %";
        EXPECT_EQ (warningTitles(), juce::StringArray ("Interface Scale (warning, 1 button)"));

        // The refusal has already set the option to 0, so later ticks find no scale to refuse and
        // must not add a second box.
        for (int i = 0; i < 5; ++i)
            tick();

        EXPECT_EQ (warningTitles().size(), 1) << "shown once";
    }

    TEST_F (EditorTest, At100PercentTheDisplayIsNeverChecked)
    {
        // Far too small even at 100 %, since panel, toolbar and title bar alone would take 97 + 24
        // + 40 = 161 px of height. A check would therefore raise a warning.
        display = { 0, 0, 100, 100 };
        open();

        EXPECT_FLOAT_EQ (editor().getInterfaceScale(), 1.0f);
        EXPECT_TRUE (warningTitles().isEmpty());
    }

    // Product 2 resets the option without writing the file, so its warning
    // returns at each opening until a scale that fits is chosen.
    TEST_F (EditorTest, AnEditorMayRefuseAScaleWithoutStoringIt)
    {
        display = { 0, 0, 700, 500 };
        setScaleOption (4.0f);
        processor.writeOption (processor.getInterfaceScaleOption());
        // The file now holds 4.0, and only the value in memory goes back to 0. The editor thus
        // opens at 100 % without a refusal, which leaves time to change its setting before the
        // scale is tried.
        setScaleOption (0.0f);
        open();
        editor().setStoresRefusedInterfaceScale (false);

        // With storing switched off, the tick refuses this value and resets it in memory, while
        // the file keeps its 4.0.
        setScaleOption (4.0f);
        tick();

        EXPECT_FLOAT_EQ (editor().getInterfaceScale(), 1.0f);
        EXPECT_EQ (processor.getInterfaceScaleOption()->value.load(), 0.0f);
        EXPECT_EQ (storedOption ("InterfaceSize"), 4.0) << "the file keeps the refused scale";
        EXPECT_EQ (warningTitles().size(), 1);
    }

    // A host may build the editor on a thread of its own while the message
    // thread is held up (JUCE's VST3 wrapper on Linux holds the message
    // manager's lock there). Refusing the scale must not wait for the message
    // thread; the warning follows once the message loop runs, and goes with
    // its editor.
    struct HostThreadEditorTest : public EditorTest
    {
        // Opens (and maybe closes again) the editor on another thread while
        // this, the message thread, stays busy; true when that needed no
        // message thread.
        bool openOnHostThread (bool closeAgain)
        {
            display = { 0, 0, 700, 500 };
            setScaleOption (4.0f);
            processor.writeOption (processor.getInterfaceScaleOption());

            // A manual-reset event stays signalled after a successful wait. With an automatic one,
            // the first wait would use up the signal and the loop below would never end.
            juce::WaitableEvent done (true);
            std::thread host (
                [&]
                {
                    window.reset (dynamic_cast<CvPluginEditorWindow*> (processor.createEditor()));

                    if (closeAgain)
                        window.reset();

                    done.signal();
                });

            // No messages are dispatched during this wait, so it succeeds only if the other thread
            // finishes by itself within ten seconds.
            const auto withoutMessageThread = done.wait (10000);

            // A thread that does wait is set free here, so a fault fails instead of hanging.
            while (! done.wait (0))
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            // The thread uses this function's locals and the fixture's window by reference, so it
            // must have ended before the function returns and the test reads the window.
            host.join();
            return withoutMessageThread;
        }
    };

    TEST_F (HostThreadEditorTest, ARefusedScaleNeverWaitsForTheMessageThreadAndWarnsLater)
    {
        ASSERT_TRUE (openOnHostThread (false)) << "building the editor waited for the message thread";
        ASSERT_NE (window, nullptr);
        EXPECT_FLOAT_EQ (editor().getInterfaceScale(), 1.0f);
        EXPECT_EQ (editor().getWidth(), faceWidth);
        EXPECT_EQ (storedOption ("InterfaceSize"), 0.0);
        EXPECT_TRUE (warningTitles().isEmpty()) << "not shown from the host's thread";

        // The message loop runs here for the first time since the editor was built, so this is
        // where the posted warning can appear.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (warningTitles(), juce::StringArray ("Interface Scale (warning, 1 button)"));

        close();
        EXPECT_TRUE (warningTitles().isEmpty()) << "the box closes with its editor";
    }

    TEST_F (HostThreadEditorTest, AWarningPostedForAnEditorClosedMeanwhileIsDropped)
    {
        // The editor is built and destroyed before any message is dispatched, so the warning comes
        // up for delivery when its editor no longer exists.
        ASSERT_TRUE (openOnHostThread (true)) << "building the editor waited for the message thread";
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_TRUE (warningTitles().isEmpty());
    }

    TEST_F (EditorTest, AProcessorWithoutModulationHasNoPanel)
    {
        // A separate processor made without modulation; the fixture's own processor and window
        // take no part in this test.
        CvTestEditorProcessor plain (false);
        plain.getOpenGLOption()->value = 0.0f;
        // Declared after its processor and so destroyed before it, which keeps the processor alive
        // for as long as the editor uses it.
        std::unique_ptr<CvPluginEditorWindow> plainWindow (dynamic_cast<CvPluginEditorWindow*> (plain.createEditor()));
        auto& e = *plainWindow->getEditor();

        EXPECT_EQ (e.getModulationPanelHeight(), 0);
        EXPECT_FALSE (e.isModulationVisible());
        EXPECT_EQ (e.getFullEditorHeight(), faceHeight + toolbarHeight);
        EXPECT_EQ (e.getHeight(), faceHeight + toolbarHeight);
    }

    //==============================================================================
    TEST_F (EditorTest, PollingBringsParameterChangesToTheControls)
    {
        open();
        auto& e = editor();

        parameter (CvTestEditorProcessor::gainIndex).setValueNotifyingHost (0.8f);
        parameter (CvTestEditorProcessor::enableIndex).setValueNotifyingHost (1.0f);
        // Parameter values run from 0 to 1 across the list's three entries, so 1.0 selects index 2
        // and 0.5 would select index 1.
        parameter (CvTestEditorProcessor::modeIndex).setValueNotifyingHost (1.0f);

        EXPECT_DOUBLE_EQ (e.gainKnob.getValue(), 0.5) << "nothing moves between ticks";
        tick();

        EXPECT_NEAR (e.gainKnob.getValue(), 0.8, 1e-6);
        EXPECT_TRUE (e.enableButton.getToggleState());
        EXPECT_EQ (e.modeBox.getSelectedItemIndex(), 2);
        EXPECT_EQ (e.gainText.getText(), parameter (CvTestEditorProcessor::gainIndex).getCurrentText (3));
        EXPECT_EQ (e.gainKnob.getParameterLabel()->getText(),
                   parameter (CvTestEditorProcessor::gainIndex).getCurrentText (3));

        // A modulated switch shows its modulated state.
        parameter (CvTestEditorProcessor::enableIndex).setValueNotifyingHost (0.0f);
        // The parameter itself stays at 0, so only the value on its input pin can turn the button
        // on. Setting the pin back to 0 must turn it off again.
        PinComponent::of (parameter (CvTestEditorProcessor::enableIndex).getInputPin())->setValue (0.5f);
        tick();
        EXPECT_TRUE (e.enableButton.getToggleState()) << "on while a modulator holds it up";
        PinComponent::of (parameter (CvTestEditorProcessor::enableIndex).getInputPin())->setValue (0.0f);
        tick();
        EXPECT_FALSE (e.enableButton.getToggleState());
    }

    TEST_F (EditorTest, PollingLeavesAnOpenListAndALabelBeingEditedAlone)
    {
        open();
        auto& e = editor();

        // The list opens on a click; until it closes the parameter waits.
        e.modeBox.mouseDown (mouseEvent (e.modeBox, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        ASSERT_TRUE (e.modeBox.isPopupActive());
        // Arrives while the list is open, so the first tick leaves index 0 in place. The value is
        // not lost: the tick after the list closes moves the box to index 1.
        parameter (CvTestEditorProcessor::modeIndex).setValueNotifyingHost (0.5f);
        tick();
        EXPECT_EQ (e.modeBox.getSelectedItemIndex(), 0);
        e.modeBox.hidePopup();
        tick();
        EXPECT_EQ (e.modeBox.getSelectedItemIndex(), 1);

        // A choice made between two ticks is not undone by the next one.
        e.modeBox.setSelectedItemIndex (2, juce::sendNotificationSync);
        // The flag marks a choice that polling has not yet dealt with. The next tick clears it and
        // keeps the choice instead of restoring the parameter's earlier value.
        EXPECT_TRUE (e.modeBox.userChangePending);
        tick();
        EXPECT_FALSE (e.modeBox.userChangePending);
        EXPECT_FLOAT_EQ (parameter (CvTestEditorProcessor::modeIndex).getValue(), 1.0f);
        EXPECT_EQ (e.modeBox.getSelectedItemIndex(), 2);

        e.gainText.showEditor();
        ASSERT_TRUE (e.gainText.isBeingEdited());
        // Changes the text in the open editor without a notification, so 0.3 stands for unfinished
        // typing and has not reached the parameter.
        e.gainText.getCurrentTextEditor()->setText ("0.3", false);
        parameter (CvTestEditorProcessor::gainIndex).setValueNotifyingHost (0.9f);
        tick();
        EXPECT_EQ (e.gainText.getCurrentTextEditor()->getText(), "0.3") << "typing is never overwritten";
        // Passing true discards the typed text, so 0.3 never becomes the value and the next tick
        // shows the 0.9 set meanwhile.
        e.gainText.hideEditor (true);
        tick();
        EXPECT_EQ (e.gainText.getText(), parameter (CvTestEditorProcessor::gainIndex).getCurrentText (3));
    }

    TEST_F (EditorTest, UserEditsReachTheParameterInsideHostGestures)
    {
        open();
        auto& e = editor();
        HostLog log;
        processor.addListener (&log);

        // The drag callbacks are called by hand around a synchronous value change, so the value
        // reaches the parameter between the begin and the end of the gesture. The log checks that
        // order.
        e.sliderDragStarted (&e.gainKnob);
        e.gainKnob.setValue (0.75, juce::sendNotificationSync);
        e.sliderDragEnded (&e.gainKnob);
        EXPECT_FLOAT_EQ (parameter (CvTestEditorProcessor::gainIndex).getValue(), 0.75f);
        EXPECT_EQ (log.text(), "begin 0, value 0 0.750, end 0");

        log.entries.clear();
        e.sliderDragStarted (&e.hiddenKnob);
        e.hiddenKnob.setValue (0.6, juce::sendNotificationSync);
        e.sliderDragEnded (&e.hiddenKnob);
        EXPECT_FLOAT_EQ (parameter (CvTestEditorProcessor::hiddenIndex).getValue(), 0.6f);
        EXPECT_TRUE (log.entries.isEmpty()) << "a parameter the host does not see opens no gesture";

        // A triggered click is posted as a message and not carried out at once, so the loop has to
        // run before the parameter is read.
        e.enableButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_FLOAT_EQ (parameter (CvTestEditorProcessor::enableIndex).getValue(), 1.0f);
        EXPECT_EQ (log.text(), "begin 2, value 2 1.000, end 2");

        EXPECT_DOUBLE_EQ (e.gainKnob.getDoubleClickReturnValue(), 0.5) << "double-click returns to the default";
        // The log is a local object, so it has to be unregistered before it goes out of scope and
        // leaves the processor with a dangling listener.
        processor.removeListener (&log);
    }

    //==============================================================================
    TEST_F (EditorTest, HostHighlightingFramesOnlyBoundAutomatableControls)
    {
        open();
        auto& e = editor();
        const auto blue = juce::Colour (0xff0000ff);

        EXPECT_EQ (e.getHighlightTableSize(), processor.getParameters().size());
        window->setControlHighlight ({ CvTestEditorProcessor::gainIndex, true, blue });
        window->setControlHighlight ({ CvTestEditorProcessor::hiddenIndex, true, blue });
        // An index beyond the parameter table must be ignored; the checks below also show that the
        // earlier highlight survives it.
        window->setControlHighlight ({ 1000, true, blue });

        EXPECT_TRUE (e.gainKnob.highlighted);
        EXPECT_EQ (e.gainKnob.highlightColour, blue);
        EXPECT_TRUE (parameter (CvTestEditorProcessor::gainIndex).hostHighlight.isHighlighted);
        EXPECT_FALSE (e.widthBar.highlighted);
        // The point x = 0 is on the knob's left edge, inside the 5 px frame, so it turns blue only
        // when the frame is drawn.
        EXPECT_TRUE (near (pixelOf (e.gainKnob, 0, 32), blue)) << "a frame 5 px wide around the knob";
        EXPECT_FALSE (near (pixelOf (e.hiddenKnob, 0, 24), blue)) << "nothing for a parameter the host does not see";

        window->setControlHighlight ({ CvTestEditorProcessor::gainIndex, false, blue });
        EXPECT_FALSE (near (pixelOf (e.gainKnob, 0, 32), blue));

        EXPECT_EQ (window->getControlParameterIndex (e.gainKnob), CvTestEditorProcessor::gainIndex);
        EXPECT_EQ (window->getControlParameterIndex (*e.gainKnob.getParameterLabel()), CvTestEditorProcessor::gainIndex)
            << "a control's child answers for it";
        EXPECT_EQ (window->getControlParameterIndex (e.modeBox), CvTestEditorProcessor::modeIndex);
        // The answer is -1 both for a control whose parameter the host does not see and for a
        // component with no parameter at all.
        EXPECT_EQ (window->getControlParameterIndex (e.hiddenKnob), -1);
        EXPECT_EQ (window->getControlParameterIndex (e.title), -1);
    }

    //==============================================================================
    // Both skins, read from what the editor paints.
    TEST_F (EditorTest, PaintsTheDarkAndTheLightSkin)
    {
        struct Row
        {
            const char* name;
            float darkMode;
            juce::uint32 background;
            juce::uint32 text;
        };

        const Row rows[] {
            { "dark", 1.0f, CvTestEditor::darkBackground, CvTestEditor::darkText },
            { "light", 0.0f, CvTestEditor::lightBackground, CvTestEditor::lightText },
        };

        open();

        for (const auto& row : rows)
        {
            // Both skins are shown by the same open editor, so the second row also proves that a
            // change of skin replaces every colour checked here.
            processor.getDarkModeOption()->value = row.darkMode;
            tick();
            auto& e = editor();
            const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);

            EXPECT_TRUE (near (image.getPixelAt (380, 200), juce::Colour (row.background))) << row.name << ": face";
            EXPECT_TRUE (near (image.getPixelAt (300, faceHeight + 20), juce::Colours::black))
                << row.name << ": toolbar";
            // The gain knob at its default, half-way: its arc is drawn in the foreground colour.
            EXPECT_TRUE (near (image.getPixelAt (27, 64), juce::Colour (row.text), 40)) << row.name << ": knob arc";
            EXPECT_EQ (e.title.findColour (juce::Label::textColourId).getARGB(), row.text) << row.name;
            EXPECT_EQ (e.modeBox.findColour (juce::ComboBox::textColourId).getARGB(), row.text) << row.name;
            EXPECT_EQ (e.modeBox.getArrowColour().getARGB(), row.text) << row.name;
            // The alpha is 0x4c, or 76 of 255, which makes the background white at about 30 %.
            EXPECT_EQ (e.gainText.findColour (juce::Label::backgroundWhenEditingColourId).getARGB(), 0x4cffffffu)
                << row.name << ": the editing background is the same in both skins";
            EXPECT_EQ (e.getLockSelector()->getBackgroundColour().getARGB(), row.background) << row.name;
        }
    }

    TEST_F (EditorTest, EveryEditorStartsFromTheDefaultSchemeAndAppliesItsSkin)
    {
        // Both entries are spoilt before the editor opens. The background then shows the skin's
        // colour, while the reserved entry shows the default, so the reset and the skin can be
        // told apart.
        scheme().colours[CvColourScheme::background] = juce::Colour (0xff123456);
        scheme().colours[CvColourScheme::reserved0] = juce::Colour (0xff654321);
        open();

        EXPECT_EQ (scheme().getBackgroundColour().getARGB(), CvTestEditor::darkBackground);
        EXPECT_EQ (scheme().colours[CvColourScheme::reserved0].getARGB(), 0xffdd0b0bu) << "reset to the defaults";
    }

    //==============================================================================
    TEST_F (EditorTest, TheTooltipFlagFollowsItsOption)
    {
        open();
        tick();
        EXPECT_TRUE (editor().getCvLookAndFeel().tooltipsEnabled);
        processor.getTooltipsOption()->value = 0.0f;
        tick();
        EXPECT_FALSE (editor().getCvLookAndFeel().tooltipsEnabled);

        // The tip window exists while the editor is on screen: once the
        // display reports the window mapped.
        EXPECT_EQ (editor().getTooltipWindow(), nullptr);
        // The tip window was still absent before this. Putting the window on the desktop and
        // making it visible starts its creation, but the display answers later, so the loop below
        // has to dispatch messages.
        window->addToDesktop (0);
        window->setVisible (true);
        // Waits for at most two seconds, so a display that never reports the window ends in a
        // failed check and not in a hang.
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;

        while (editor().getTooltipWindow() == nullptr && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        // An assertion that stops the test, since the next line dereferences the pointer.
        ASSERT_NE (editor().getTooltipWindow(), nullptr);
        EXPECT_EQ (&editor().getTooltipWindow()->getLookAndFeel(), &editor().getCvLookAndFeel());
    }
}
