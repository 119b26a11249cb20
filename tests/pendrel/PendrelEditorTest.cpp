/*
 * Drives Pendrel's editor the way a host does and checks bounds, captions, tooltips, colours,
 * sockets and window sizes. A fixture owns the processor and the editor window and supplies the
 * display size itself, so results do not depend on the machine's screen. A test sets options,
 * opens the window, changes parameters from the host's side, runs one tick by hand and then looks
 * at the components. The tables with several modes or skins run on one open editor, so a row also
 * checks that the previous row's state was left properly. Because the processor outlives the
 * window, sockets, cables and the modulation panel can be followed from one editor to the next.
 */
#include "framework/controls/CvButton.h"
#include "framework/controls/CvComboBoxLR.h"
#include "framework/controls/CvLabeledSlider.h"
#include "framework/editor/CvCredits.h"
#include "framework/editor/CvCreditsWindow.h"
#include "framework/editor/CvHvToolbar.h"
#include "framework/editor/CvLockSelector.h"
#include "framework/editor/CvLogo.h"
#include "framework/editor/CvPluginEditorWindow.h"
#include "framework/editor/CvPresetMenu.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvOptionsFile.h"
#include "framework/processor/CvParameter.h"
#include "modulation/ModulationComponent.h"
#include "modulation/ModulationManager.h"
#include "modulation/PinComponent.h"
#include "pendrel/PendrelAudioProcessor.h"
#include "pendrel/PendrelAudioProcessorEditor.h"
#include "tests/support/CvCaptionFit.h"
#include "tests/support/CvPixelChecks.h"

#include <gtest/gtest.h>

namespace
{
    using Editor = PendrelAudioProcessorEditor;
    using Processor = PendrelAudioProcessor;

    // "Spread Mode" items as normalised values.
    constexpr float linked = 0.0f;
    // The three modes lie evenly on 0 to 1, so twice the value is the mode number: 0.5 * 2 = 1.
    // The three values are exact as floats, so the cast to int used further down does not lose a
    // step.
    constexpr float offset = 0.5f;
    constexpr float independent = 1.0f;

    // Pendrel with its editor opened as a host opens it, against a display of
    // known size, in the dark skin at 100 %.
    struct PendrelEditor : public ::testing::Test
    {
        // Options are set here, before a window exists, so that open() builds the editor from
        // them.
        PendrelEditor()
        {
            // The source is static but reads this fixture's display when it is called, so a test
            // can change the display and open again. The destructor has to take it out, or it
            // would point to a dead fixture.
            CvPluginEditor::setMainDisplayUserAreaSource ([this] { return display; });
            processor.getOpenGLOption()->value = 0.0f;
            // Option value 0 is 100 %; in the scale test below 2 gives 150 % and 4 gives 200 %.
            processor.getInterfaceScaleOption()->value = 0.0f;
            processor.getDarkModeOption()->value = 1.0f;
            processor.getTooltipsOption()->value = 1.0f;
        }

        // Takes things down while the processor is still alive: window first, then open alerts,
        // then the messages they posted, and the display source last.
        ~PendrelEditor() override
        {
            // The editor refers to the processor, so it must be gone before the members are
            // destroyed. Doing it here also gets it out of the way before the message loop runs.
            window.reset();

            auto* modal = juce::ModalComponentManager::getInstance();

            // Counting down keeps the remaining indices valid when a dismissed alert drops out of
            // the modal list.
            for (int i = modal->getNumModalComponents(); --i >= 0;)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
                    alert->exitModalState (0);

            // Leaving the modal state is completed by a message, so the loop runs for 20 ms to
            // deliver it before the processor goes.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            CvPluginEditor::setMainDisplayUserAreaSource ({});
        }

        // Can be called repeatedly in one test. The old window is destroyed before the new editor
        // is created, so two editors do not share the processor's panel and sockets.
        void open()
        {
            window.reset();
            // createEditor() hands over ownership of a plain pointer. A window of another type
            // would give null here, which the assertion below reports.
            window.reset (dynamic_cast<CvPluginEditorWindow*> (processor.createEditor()));
            ASSERT_NE (window, nullptr);
        }

        // Needs an open window: it dereferences both the window and the cast without a check.
        Editor& editor() { return *dynamic_cast<Editor*> (window->getEditor()); }
        ModulationManager& manager() { return *ModulationManager::of (processor); }
        CvParameter& parameter (int index) { return *processor.getCvParameter (index); }
        // Calls the timer callback directly, so a test neither waits for the real timer nor needs
        // a running message loop.
        void tick() { editor().timerCallback(); }

        // As a host sets it: the next tick shows it.
        void setFromHost (int index, float value) { parameter (index).setValue (value); }

        // At a scale of 1.0 and an interface scale of 100 %, a pixel in the image has the same
        // coordinates as in the editor's layout.
        juce::Image snapshot() { return editor().createComponentSnapshot (editor().getLocalBounds(), true, 1.0f); }

        juce::Rectangle<int> display { 0, 0, 1920, 1080 };
        Processor processor;
        // Declared after the processor so that it would be destroyed first even without the
        // explicit reset.
        std::unique_ptr<CvPluginEditorWindow> window;
    };

    ::testing::AssertionResult near (juce::Colour actual, juce::uint32 expected)
    {
        return CvPixelChecks::near (actual, juce::Colour (expected));
    }

    //==============================================================================
    TEST_F (PendrelEditor, EveryControlSitsInItsPlaceBoundToItsParameter)
    {
        // No tick follows, so the checks below see what construction alone has set up.
        open();
        auto& e = editor();

        EXPECT_EQ (e.getBaseWidth(), 500);
        EXPECT_EQ (e.getBaseHeight(), 332);
        // The height is 332 for the face plus 24 for the toolbar; the panel would add 97 between
        // them.
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 500, 356)) << "face and toolbar, panel hidden";
        EXPECT_EQ (window->getBounds().getWidth(), 500);
        EXPECT_EQ (window->getBounds().getHeight(), 356);
        EXPECT_EQ (e.getToolbar()->getBounds(), juce::Rectangle<int> (0, 332, 500, 24));
        // The panel is already a child of the editor while hidden and covers its whole area,
        // toolbar included.
        EXPECT_EQ (manager().getParentComponent(), &e);
        EXPECT_EQ (manager().getBounds(), e.getLocalBounds());

        struct Row
        {
            Editor::Part part;
            juce::Rectangle<int> bounds;
            int parameterIndex; // -1: a label, with its caption
            const char* caption;
        };

        // The bounds are those of the linked layout, in which the delay knob is large and the
        // right knob already has its place although it is hidden. The preset bar and the logo have
        // neither parameter nor caption, so just their bounds and parent are checked.
        const Row rows[] = {
            { Editor::presetBar, { 14, 30, 478, 32 }, -1, nullptr },
            { Editor::logo, { 320, 5, 176, 36 }, -1, nullptr },
            { Editor::driveKnob, { 240, 97, 64, 64 }, Processor::driveIndex, nullptr },
            { Editor::outKnob, { 383, 97, 64, 64 }, Processor::outGainIndex, nullptr },
            { Editor::mixKnob, { 311, 97, 64, 64 }, Processor::dryWetIndex, nullptr },
            { Editor::driveLabel, { 240, 73, 64, 24 }, -1, "Drive" },
            { Editor::outLabel, { 383, 73, 64, 24 }, -1, "Out" },
            { Editor::mixLabel, { 311, 73, 64, 24 }, -1, "Mix" },
            { Editor::delayKnob, { 28, 72, 140, 140 }, Processor::delayTimeIndex, nullptr },
            { Editor::delayLabel, { 48, 220, 96, 24 }, -1, "Delay Time" },
            { Editor::title, { 9, 8, 112, 24 }, -1, "Pendrel" },
            { Editor::tempoSyncSwitch, { 48, 244, 96, 24 }, Processor::tempoSyncIndex, nullptr },
            { Editor::feedbackKnob, { 208, 172, 64, 64 }, Processor::feedbackIndex, nullptr },
            { Editor::feedbackLabel, { 200, 236, 80, 24 }, -1, "Feedback" },
            { Editor::jitterKnob, { 280, 172, 64, 64 }, Processor::jitterIndex, nullptr },
            { Editor::jitterLabel, { 280, 236, 64, 24 }, -1, "Jitter" },
            { Editor::cutoffKnob, { 352, 172, 64, 64 }, Processor::filterIndex, nullptr },
            { Editor::cutoffLabel, { 352, 236, 64, 24 }, -1, "Cutoff" },
            { Editor::spreadModeBox, { 24, 276, 150, 24 }, Processor::spreadModeIndex, nullptr },
            { Editor::rightKnob, { 104, 84, 80, 80 }, Processor::delayRightTimeIndex, nullptr },
            { Editor::leftLabel, { 16, 164, 80, 24 }, -1, "Left" },
            { Editor::rightLabel, { 104, 164, 80, 24 }, -1, "Right" },
            { Editor::filterModeBox, { 352, 276, 136, 24 }, Processor::filterModeIndex, nullptr },
            { Editor::rezKnob, { 424, 172, 64, 64 }, Processor::resonanceIndex, nullptr },
            { Editor::rezLabel, { 424, 236, 64, 24 }, -1, "Rez" },
        };

        for (const auto& row : rows)
        {
            auto& component = e.getPart (row.part);
            EXPECT_EQ (component.getBounds(), row.bounds) << component.getName();
            EXPECT_EQ (component.getParentComponent(), &e) << component.getName();

            if (row.caption != nullptr)
            {
                EXPECT_EQ (e.getLabel (row.part).getText(), row.caption);
            }

            if (row.parameterIndex >= 0)
            {
                // Knobs, the switch and the choice boxes have CvParamControl in common, so one
                // cast reads the bound index from all three kinds.
                auto* control = dynamic_cast<CvParamControl*> (&component);
                ASSERT_NE (control, nullptr) << component.getName();
                EXPECT_EQ (control->parameterIndex, row.parameterIndex) << component.getName();
                // A second way to the same number: the editor's own lookup from component to
                // parameter must agree with what the control holds.
                EXPECT_EQ (e.getControlParameterIndex (component), row.parameterIndex) << "the host finds it";
            }
        }

        // Every parameter has its control, so the host can highlight each.
        for (int index = 0; index < Processor::numProductParameters; ++index)
            EXPECT_NE (e.getHighlightControl (index), nullptr) << "parameter " << index;

        EXPECT_EQ (e.getTempoSyncSwitch().getButtonText(), "Tempo Sync");
        // These are the texts of the default values, as nothing has been set since the processor
        // was built.
        EXPECT_EQ (e.getChoiceBox (Editor::spreadModeBox).getText(), "Linked");
        EXPECT_EQ (e.getChoiceBox (Editor::filterModeBox).getText(), "Low-Pass");
        EXPECT_EQ (e.getChoiceBox (Editor::filterModeBox).getNumItems(), 3);
        EXPECT_EQ (e.getChoiceBox (Editor::spreadModeBox).getTooltip(),
                   "L/R Spread Mode. Controls the relationship of the Right delay line to the Left.\n"
                   "Linked: Both delay lines have identical lengths.\n"
                   "Offset: The right delay line is set relative to the left.\n"
                   "Independent: The right delay line is set without relation to the left.");
        EXPECT_EQ (e.getLabel (Editor::mixLabel).getTooltip(),
                   "Mix: Controls the mix between the dry, incoming signal and the wet, outgoing signal.");

        // Pendrel letters its face in its own typeface.
        auto& look = e.getCvLookAndFeel();
        EXPECT_EQ (look.getLabelFont (e.getLabel (Editor::driveLabel)).getTypefaceName(), "LFT Etica");
        // Caption heights carry a factor of 1.2: 15 gives 18 here and the title's 18 gives 21.6.
        // The value text inside a knob is set without it, at a plain 10.
        EXPECT_FLOAT_EQ (look.getLabelFont (e.getLabel (Editor::driveLabel)).getHeight(), 15.0f * 1.2f);
        EXPECT_FLOAT_EQ (look.getLabelFont (e.getLabel (Editor::title)).getHeight(), 18.0f * 1.2f);
        EXPECT_FLOAT_EQ (e.getKnob (Editor::cutoffKnob).getParameterLabel()->getFont().getHeight(), 10.0f);
        EXPECT_TRUE (look.boxedToggles);
    }

    // A host change reaches the layout through the tick, which reads the parameter and then moves,
    // shows or hides the knobs and replaces their tooltips. One tick must do all of it.
    TEST_F (PendrelEditor, TheSpreadModeChoosesTheDelayKnobsWithinATick)
    {
        open();
        auto& e = editor();
        auto& delay = e.getKnob (Editor::delayKnob);
        auto& right = e.getKnob (Editor::rightKnob);

        struct Row
        {
            const char* name;
            float spread;
            juce::Rectangle<int> delayBounds;
            bool split;
            // Expected state of the right knob's display. The linked mode leaves it as it was,
            // since the knob is hidden then: false in the first row, still true in the last one,
            // which follows an offset row.
            bool bipolar;
            float delayTextHeight;
            const char* delayTip;
            const char* rightTip; // nullptr: whatever it had
        };

        const char* const leftTip = "Left Delay Time: This sets the delay time for the left channel.";
        const char* const offsetTip = "Right Delay Offset: This sets the delay time for the right channel as a "
                                      "constant offset from the delay time for the left channel.";
        const char* const rightTimeTip = "Right Delay Time: This sets the delay time for the right channel.";
        // The two small knobs stand side by side: the left one covers x from 16 to 96, and the
        // right one starts at 104, leaving a gap of 8.
        const juce::Rectangle<int> big { 28, 72, 140, 140 }, small { 16, 84, 80, 80 };

        // Around the modes and back, so that each layout is also left again.
        const Row rows[] = {
            { "linked", linked, big, false, false, 13.0f,
              "Main Delay Time: This sets the primary delay time for all channels.", nullptr },
            { "offset", offset, small, true, true, 10.0f, leftTip, offsetTip },
            { "independent", independent, small, true, false, 10.0f, leftTip, rightTimeTip },
            { "offset again", offset, small, true, true, 10.0f, leftTip, offsetTip },
            { "linked again", linked, big, false, true, 13.0f,
              "Main Delay Time: This sets the primary delay time for all channels.", nullptr },
        };

        // The order of the rows matters, because the last row's bipolar value depends on the row
        // before it.
        for (const auto& row : rows)
        {
            setFromHost (Processor::spreadModeIndex, row.spread);
            tick();

            EXPECT_EQ (delay.getBounds(), row.delayBounds) << row.name;
            EXPECT_EQ (right.isVisible(), row.split) << row.name;
            EXPECT_EQ (e.getLabel (Editor::leftLabel).isVisible(), row.split) << row.name;
            EXPECT_EQ (e.getLabel (Editor::rightLabel).isVisible(), row.split) << row.name;
            EXPECT_EQ (right.isBipolarDisplay(), row.bipolar) << row.name;
            EXPECT_FLOAT_EQ (delay.getParameterLabel()->getFont().getHeight(), row.delayTextHeight) << row.name;
            EXPECT_EQ (delay.getTooltip(), row.delayTip) << row.name;
            EXPECT_TRUE (e.getChoiceBox (Editor::spreadModeBox).isVisible()) << row.name;

            // In the linked rows the right knob is out of sight, so its tooltip and text height
            // are left unchecked.
            if (row.rightTip != nullptr)
            {
                EXPECT_EQ (right.getTooltip(), row.rightTip) << row.name;
                EXPECT_FLOAT_EQ (right.getParameterLabel()->getFont().getHeight(), 10.0f) << row.name;
            }
        }
    }

    TEST_F (PendrelEditor, OneOutputKeepsTheLinkedFaceWithoutTheSpreadChoice)
    {
        auto layout = processor.getBusesLayout();
        // getBusesLayout() returns a copy, so the change to one channel takes effect with
        // setBusesLayout(), here before the editor is built.
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
        ASSERT_TRUE (processor.setBusesLayout (layout));

        open();
        // Until the audio thread sets it back, the parameter may still say Offset.
        setFromHost (Processor::spreadModeIndex, offset);
        tick();

        // The parameter reads 0.5, yet the face must look as if it were linked: the number of
        // outputs takes precedence over the mode.
        EXPECT_FALSE (editor().getChoiceBox (Editor::spreadModeBox).isVisible());
        EXPECT_FALSE (editor().getKnob (Editor::rightKnob).isVisible());
        EXPECT_FALSE (editor().getLabel (Editor::leftLabel).isVisible());
        EXPECT_EQ (editor().getKnob (Editor::delayKnob).getBounds(), juce::Rectangle<int> (28, 72, 140, 140));
    }

    // Whatever a knob reads, free or synced, in the large linked delay knob
    // or the two smaller ones, stays inside its ring at every interface scale.
    TEST_F (PendrelEditor, KnobValuesStayInsideTheirRings)
    {
        open();
        const std::pair<const char*, float> layouts[] = { { "linked", linked }, { "offset", offset } };

        // Two layouts times free and synced make four passes. The offset layout stands for the two
        // smaller knobs, whose texts also carry a sign there.
        for (const auto& [layout, spread] : layouts)
            for (const auto sync : { 0.0f, 1.0f })
            {
                SCOPED_TRACE (juce::String (layout) + (sync > 0.0f ? ", synced" : ", free"));
                setFromHost (Processor::spreadModeIndex, spread);
                setFromHost (Processor::tempoSyncIndex, sync);
                tick();

                // Sliders that are not labelled knobs, have no parameter or are hidden are passed
                // over, which leaves out the right knob in the linked layout.
                for (auto* slider : editor().getSliders())
                    if (auto* knob = dynamic_cast<CvLabeledSlider*> (slider);
                        knob != nullptr && knob->parameter != nullptr && knob->isVisible())
                    {
                        auto* p = knob->parameter;
                        // The texts come from the parameter through a function of the value, so
                        // the check can try many values without moving the knob.
                        CvCaptionFit::expectValuesInsideTheRing (
                            *knob, *knob->getParameterLabel(), [p] (float v) { return p->getText (v, 3); },
                            knob->getName());
                    }
            }
    }

    TEST_F (PendrelEditor, DelayKnobsReadTheirTimesFreeAndSynced)
    {
        open();

        struct Row
        {
            bool sync;
            float spread;
            float delay, right;
            const char* delayText;
            const char* rightText; // nullptr: the knob is hidden
        };

        // Free times are v * v * v * 10 + 0.005 s, limited to 10 s: 0.25 gives 0.16125, shown as
        // 161 ms, and 1 gives 10.005, shown as 10.000 s. An offset is first stretched to -1 to 1:
        // 0.75 becomes 0.5 and reads +1.250 s without the 5 ms. Synced, 0.25 becomes -0.5 and
        // reads -1/8th, and 0.5 becomes 0 and reads NONE.
        const Row rows[] = {
            { true, linked, 0.5f, 0.5f, "1/8th", nullptr },
            { false, linked, 0.5f, 0.5f, "1.255 s", nullptr },
            { false, offset, 0.25f, 0.75f, "161 ms", "+1.250 s" },
            { true, offset, 0.0f, 0.25f, "1/64th T", "-1/8th" },
            { true, offset, 1.0f, 0.5f, "1", "NONE" },
            { false, independent, 1.0f, 0.25f, "10.000 s", "161 ms" },
            { true, independent, 0.5f, 0.5f, "1/8th", "1/8th" },
        };

        for (const auto& row : rows)
        {
            setFromHost (Processor::tempoSyncIndex, row.sync ? 1.0f : 0.0f);
            setFromHost (Processor::spreadModeIndex, row.spread);
            setFromHost (Processor::delayTimeIndex, row.delay);
            setFromHost (Processor::delayRightTimeIndex, row.right);
            // Four parameters change before this single tick, so the right knob's text has to come
            // from the new mode and sync setting, whatever order they are read in.
            tick();

            const auto where = juce::String (row.sync ? "synced" : "free") + ", spread " + juce::String (row.spread)
                               + ", " + juce::String (row.delay) + " / " + juce::String (row.right);
            EXPECT_EQ (editor().getKnob (Editor::delayKnob).getParameterLabel()->getText(), row.delayText) << where;
            EXPECT_EQ (editor().getTempoSyncSwitch().getToggleState(), row.sync) << where;

            if (row.rightText != nullptr)
            {
                EXPECT_EQ (editor().getKnob (Editor::rightKnob).getParameterLabel()->getText(), row.rightText) << where;
            }
        }
    }

    TEST_F (PendrelEditor, BothSkinsPaintTheirPalette)
    {
        struct Row
        {
            const char* name;
            float darkMode;
            juce::uint32 background, accent, text, secondary;
        };

        // Dark comes twice, so going back from the light skin is checked as well as leaving the
        // dark one.
        const Row rows[] = {
            { "dark", 1.0f, 0xff191919, 0xffff3f80, 0xfffefefe, 0xff858585 },
            { "light", 0.0f, 0xffffffff, 0xffffc0cb, 0xff000000, 0xff808080 },
            { "dark again", 1.0f, 0xff191919, 0xffff3f80, 0xfffefefe, 0xff858585 },
        };

        open();

        for (const auto& row : rows)
        {
            // Written straight into the option, with no notification from the test; the tick has
            // to notice the difference and recolour the editor.
            processor.getDarkModeOption()->value = row.darkMode;
            tick();

            auto& scheme = *processor.getColourScheme();
            EXPECT_EQ (editor().isDarkSkin(), row.darkMode != 0.0f) << row.name;
            EXPECT_EQ (scheme.getBackgroundColour().getARGB(), row.background) << row.name;
            EXPECT_EQ (scheme.getAccentColour().getARGB(), row.accent) << row.name;
            EXPECT_EQ (scheme.getTextColour().getARGB(), row.text) << row.name;
            EXPECT_EQ (scheme.getForegroundColour().getARGB(), row.text) << row.name;
            EXPECT_EQ (scheme.getSecondaryColour().getARGB(), row.secondary) << row.name;
            // The scheme alone is not enough: the logo, the preset bar and the box arrows hold
            // colours of their own, which must have been passed on to them.
            EXPECT_EQ (editor().getLogo().getLogoColour().getARGB(), row.text) << row.name;
            EXPECT_EQ (editor().getPresetBar().getTextColour().getARGB(), row.text) << row.name;
            EXPECT_EQ (editor().getChoiceBox (Editor::spreadModeBox).getArrowColour().getARGB(), row.text) << row.name;

            // Taken after the tick so that the pixels show the new skin.
            const auto image = snapshot();
            EXPECT_TRUE (near (image.getPixelAt (200, 15), row.background)) << row.name << ": between title and logo";
            // The line has the same colour in both skins. It lies at y = 64, and the next check
            // finds the background again at y = 65.
            EXPECT_TRUE (near (image.getPixelAt (250, 64), 0xff2f2f2f)) << row.name << ": the line under the header";
            EXPECT_TRUE (near (image.getPixelAt (200, 65), row.background)) << row.name << ": one pixel high";
            // The point lies 4 across and 3 down inside the switch, within its box. Tempo sync is
            // on by default, so the box is filled with the accent colour.
            EXPECT_TRUE (near (image.getPixelAt (52, 247), row.accent)) << row.name << ": tempo sync is on";
        }

        // Tooltips were switched on by the fixture, so a false result below must come from this
        // change and the tick after it.
        processor.getTooltipsOption()->value = 0.0f;
        tick();
        EXPECT_FALSE (editor().getCvLookAndFeel().tooltipsEnabled);
    }

    TEST_F (PendrelEditor, SocketsOfHiddenKnobsStayHiddenWhileThePanelShows)
    {
        open();
        manager().setModulationVisible (true);
        tick();
        ASSERT_EQ (editor().getHeight(), 332 + 97 + 24) << "the panel is shown";

        // Sockets are looked up through the parameter's input pin, which belongs to the processor;
        // the editor merely places them on its controls.
        auto* rightSocket = PinComponent::of (parameter (Processor::delayRightTimeIndex).getInputPin());
        auto* delaySocket = PinComponent::of (parameter (Processor::delayTimeIndex).getInputPin());
        auto* syncSocket = PinComponent::of (parameter (Processor::tempoSyncIndex).getInputPin());
        ASSERT_EQ (rightSocket->getParentComponent(), &editor().getKnob (Editor::rightKnob));
        ASSERT_EQ (syncSocket->getParentComponent(), &editor().getTempoSyncSwitch());

        struct Row
        {
            const char* name;
            float spread;
            bool rightShown;
        };

        const Row rows[] = {
            { "offset", offset, true },
            { "linked", linked, false },
            { "independent", independent, true },
            { "linked again", linked, false },
        };

        // isVisible() reports a component's own flag and not its parent's, so hiding the knob
        // would not show here. The socket has to be hidden itself, and hiddenByControl records the
        // reason.
        for (const auto& row : rows)
        {
            setFromHost (Processor::spreadModeIndex, row.spread);
            tick();

            EXPECT_EQ (rightSocket->hiddenByControl, ! row.rightShown) << row.name;
            EXPECT_EQ (rightSocket->isVisible(), row.rightShown) << row.name;
            EXPECT_EQ (editor().getLastSpreadMode(), (int) (row.spread * 2.0f)) << row.name;
            // The delay knob and the switch are shown in all three modes, so their sockets must
            // not follow the right knob's.
            EXPECT_TRUE (delaySocket->isVisible()) << row.name;
            EXPECT_TRUE (syncSocket->isVisible()) << row.name;
        }

        // Hiding the panel hides every socket; showing it again keeps the
        // hidden knob's socket hidden.
        manager().setModulationVisible (false);
        // A socket shows when both the panel and its control are shown. The table ended in the
        // linked mode, so after the panel returns the right socket still fails the second
        // condition.
        tick();
        EXPECT_FALSE (delaySocket->isVisible());
        manager().setModulationVisible (true);
        tick();
        EXPECT_TRUE (delaySocket->isVisible());
        EXPECT_FALSE (rightSocket->isVisible());
    }

    TEST_F (PendrelEditor, InterfaceScalesTheOptionAllows)
    {
        struct Row
        {
            const char* name;
            float option;
            juce::Rectangle<int> display;
            int width, height;
            // What the option reads after opening: the requested value if the scale fits, 0 if it
            // was refused. At 200 % the sum above is 493 * 2 = 986, which fits a height of 1080
            // but not 960.
            float optionAfter;
        };

        // The scale must fit with the panel shown: (332 + 24 + 97 + 40) x s.
        const Row rows[] = {
            { "100 %", 0.0f, { 0, 0, 1920, 1080 }, 500, 356, 0.0f },
            { "150 %", 2.0f, { 0, 0, 1920, 1080 }, 750, 534, 2.0f },
            { "200 %", 4.0f, { 0, 0, 1920, 1080 }, 1000, 712, 4.0f },
            { "200 % on a small display", 4.0f, { 0, 0, 1280, 960 }, 500, 356, 0.0f },
        };

        for (const auto& row : rows)
        {
            // Display and option must both be in place before open(), because the scale is decided
            // while the editor is built.
            display = row.display;
            processor.getInterfaceScaleOption()->value = row.option;
            // The fallback of -1 lets the comparison below work even when the file has no such
            // entry: it must then still be missing.
            const auto storedBefore = CvOptionsFile::open (processor.getName())->getDoubleValue ("InterfaceSize", -1.0);
            open();

            EXPECT_EQ (editor().getWidth(), row.width) << row.name;
            EXPECT_EQ (editor().getHeight(), row.height) << row.name;
            EXPECT_EQ (window->getWidth(), row.width) << row.name;
            EXPECT_EQ (window->getHeight(), row.height) << row.name;
            EXPECT_EQ (processor.getInterfaceScaleOption()->value.load(), row.optionAfter) << row.name;
            EXPECT_EQ (CvOptionsFile::open (processor.getName())->getDoubleValue ("InterfaceSize", -1.0), storedBefore)
                << row.name << ": a refused scale is not written to the options file";
            // The panel's bounds stay in unscaled units at 150 % and 200 % too, although the
            // editor itself is 750 or 1000 wide.
            EXPECT_EQ (manager().getBounds(), juce::Rectangle<int> (0, 0, 500, 356)) << row.name;
        }
    }

    // The system's side of the preset bar, with a factory folder of the test's own.
    struct FactoryOnlyEnvironment : public CvPresetMenu::Environment
    {
        explicit FactoryOnlyEnvironment (const juce::File& root)
            : commonRoot (root)
        {
        }

        // Points the preset bar to the test's own folder instead of the machine's shared data.
        juce::File getCommonDataRoot() const override { return commonRoot; }

        // Counts the request and does not call back, so a save that went through the dialog would
        // leave the file unchanged.
        void chooseFileToSave (const juce::File&, std::function<void (const juce::File&)>) override { ++saveDialogs; }

        juce::File commonRoot;
        int saveDialogs = 0;
    };

    TEST_F (PendrelEditor, LocksPresetBarAndAboutPanelArePendrels)
    {
        open();
        auto& selector = *editor().getLockSelector();

        // Three lock groups are expected in this order. The index lists are compared element by
        // element, so the order within a group counts too.
        ASSERT_EQ (selector.getNumGroups(), 3);
        EXPECT_EQ (selector.getToggle (0)->getButtonText(), "Gain");
        EXPECT_EQ (selector.getToggle (0)->parameterIndices, juce::Array<int> ({ 1, 2 }));
        EXPECT_EQ (selector.getToggle (1)->getButtonText(), "Mix");
        EXPECT_EQ (selector.getToggle (1)->parameterIndices, juce::Array<int> ({ 0 }));
        EXPECT_EQ (selector.getToggle (2)->getButtonText(), "Delay Time");
        EXPECT_EQ (selector.getToggle (2)->parameterIndices, juce::Array<int> ({ 3, 6, 4, 5 }));
        EXPECT_EQ (selector.getBounds().getWidth(), 120);
        EXPECT_EQ (selector.getBounds().getHeight(), 140) << "Pendrel's panel keeps its size";

        // Save writes into a factory preset too.
        const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pendrel-factory");
        const auto factoryPreset = root.getChildFile ("Corvane/Pendrel/Presets/Wide.cvp");
        // The folders have to exist before the preset can be written into them.
        factoryPreset.getParentDirectory().createDirectory();
        juce::XmlElement preset (processor.getSettingsTag());
        preset.setAttribute ("pluginVersion", "1.0.0");
        preset.setAttribute ("presetName", "Wide");
        preset.setAttribute ("Feedback", 0.25);
        ASSERT_TRUE (preset.writeTo (factoryPreset));

        auto& bar = editor().getPresetBar();
        auto environment = std::make_unique<FactoryOnlyEnvironment> (root);
        // Ownership moves into the bar on the next line; this plain pointer is kept to read the
        // dialog count and is valid as long as the bar keeps the environment.
        auto* system = environment.get();
        bar.setEnvironment (std::move (environment));
        bar.loadPreset (factoryPreset);
        EXPECT_FLOAT_EQ (parameter (Processor::feedbackIndex).getValue(), 0.25f);
        // Differs from the 0.25 just loaded, so finding 0.5 in the file afterwards proves that it
        // was written again.
        parameter (Processor::feedbackIndex).setValueFromUI (0.5f);
        // Hands the bar the menu's result directly, as if Save had been picked, so no popup has to
        // open.
        bar.presetMenuFinished (CvPresetList::savePresetId);

        EXPECT_EQ (system->saveDialogs, 0);
        // Parsed afresh from disk, so it checks the file and not the values in memory.
        EXPECT_FLOAT_EQ ((float) juce::parseXML (factoryPreset)->getDoubleAttribute ("Feedback"), 0.5f);
        root.deleteRecursively();

        // The about panel is the small one that names the product.
        auto& about = editor().getLogo();
        // The cast gives null if the window holds another kind of panel, so the layout is read
        // after the assertion.
        auto* credits = dynamic_cast<CvCredits*> (about.getCreditsWindow().getContentComponent());
        ASSERT_NE (credits, nullptr);
        EXPECT_EQ (credits->getLayout(), CvCredits::Layout::compact);
        ASSERT_NE (credits->getProductLabel(), nullptr);
        EXPECT_EQ (credits->getProductLabel()->getText(), "Pendrel");
    }

    // Closing and opening again, with the panel and a cable into the right
    // knob: the processor's sockets and panel outlive every editor.
    TEST_F (PendrelEditor, ReopensOverThePanelAndSocketsItLeftBehind)
    {
        // Panel, cable and mode are set up before an editor exists, so the first opening already
        // has to take over existing state.
        manager().setModulationVisible (true);
        manager().connect (manager().getSlot (0)->getOutputPin (0),
                           PinComponent::of (parameter (Processor::delayRightTimeIndex).getInputPin()));
        manager().refreshSlots();
        setFromHost (Processor::spreadModeIndex, offset);
        // Fetched once, before the first opening: the checks in the loop therefore follow the same
        // socket object through three editors.
        auto* rightSocket = PinComponent::of (parameter (Processor::delayRightTimeIndex).getInputPin());

        for (int i = 0; i < 3; ++i)
        {
            open();
            tick();
            EXPECT_EQ (editor().getHeight(), 332 + 97 + 24) << "opening " << i;
            // Each opening builds a new right knob, so the socket must hang on this editor's knob
            // and not on an earlier one's.
            EXPECT_EQ (rightSocket->getParentComponent(), &editor().getKnob (Editor::rightKnob)) << "opening " << i;
            EXPECT_TRUE (rightSocket->isVisible()) << "opening " << i;
            window.reset();
            // Closing must detach the socket and the panel without deleting them. Without a parent
            // they can be added to the next editor, and they hold no pointer to a destroyed
            // component.
            EXPECT_EQ (rightSocket->getParentComponent(), nullptr) << "closing " << i;
            EXPECT_EQ (manager().getParentComponent(), nullptr) << "closing " << i;
        }

        // After three rounds the cable is still there and has not been doubled by opening again.
        EXPECT_EQ (manager().getNumCables(), 1);
    }
} // namespace
