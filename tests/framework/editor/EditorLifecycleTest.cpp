/*
 * Opens and closes plug-in editor windows while audio threads run, checking that a closed window
 * leaves the processor and its modulation rack intact. Each test puts a processor under an
 * EditorTestAudioThread, creates the window through createEditorIfNeeded and runs the message loop
 * for a while. The assertions then follow the parent component of the modulation manager, which
 * outlives the editors and has a parent only while one is open. Windows have to go before the
 * processors they show.
 */
#include "framework/editor/CvOptionsMenu.h"
#include "modulation/ModulationHeader.h"
#include "modulation/PinComponent.h"
#include "tests/framework/editor/EditorTestFixture.h"
#include "tests/modulation/ModulationTestProduct.h"

namespace
{
    // The test body occupies the message thread, so timers, repaints and async callbacks get their
    // turn only in here.
    void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // A modulator wired to the gain knob and the switch, so sockets carry
    // values while editors come and go.
    void wireRack (ModulationManager& manager, CvTestEditorProcessor& processor)
    {
        manager.setModulationVisible (true);
        // Both cables leave the same output pin, so one modulator drives two parameters; these are
        // the two cables counted at the end of the first test.
        rack::cable (manager, rack::outputPin (manager, 0, 0),
                     processor.getCvParameter (CvTestEditorProcessor::gainIndex)->getInputPin());
        rack::cable (manager, rack::outputPin (manager, 0, 0),
                     processor.getCvParameter (CvTestEditorProcessor::enableIndex)->getInputPin());
    }

    // Opening and closing, on screen and off, with and without OpenGL, while
    // the audio thread runs the modulation pass.
    TEST_F (EditorTest, OpensAndClosesTwentyTimesWhileAudioRuns)
    {
        wireRack (manager(), processor);
        // Started after the wiring, so the cables are in place before the first block. Being a
        // local, it is joined before the fixture destroys the processor.
        EditorTestAudioThread audio (processor);
        auto* gainSocket = PinComponent::of (parameter (CvTestEditorProcessor::gainIndex).getInputPin());
        auto* optionsMenu = processor.getOptionsMenu();
        const auto desktopWindows = juce::Desktop::getInstance().getNumComponents();

        for (int i = 0; i < 20; ++i)
        {
            // Has to be set before the editor is created. OpenGL falls on openings 3, 7, 11, 15
            // and 19, all odd, so it is tried only with windows that go on the desktop below.
            processor.getOpenGLOption()->value = (i % 4 == 3) ? 1.0f : 0.0f;
            std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditorIfNeeded());
            auto* cvWindow = dynamic_cast<CvPluginEditorWindow*> (opened.get());
            ASSERT_NE (cvWindow, nullptr);
            EXPECT_EQ (cvWindow->isUsingOpenGL(), i % 4 == 3) << "opening " << i;

            if (i % 2 == 1)
            {
                opened->setTopLeftPosition (10, 10);
                opened->addToDesktop (0);
                opened->setVisible (true);
            }

            EXPECT_EQ (gainSocket->getParentComponent(), &dynamic_cast<CvTestEditor*> (cvWindow->getEditor())->gainKnob)
                << "opening " << i;
            // Ten openings of 120 ms and ten of 20 ms give the audio thread about 1.4 seconds in
            // all.
            pump (i % 2 == 1 ? 120 : 20);
            opened.reset();

            EXPECT_EQ (manager().getParentComponent(), nullptr) << "closing " << i;
            EXPECT_EQ (gainSocket->getParentComponent(), nullptr) << "closing " << i;
            // An editor still registered here would be handed out again by createEditorIfNeeded,
            // and the next round would not build a new one.
            EXPECT_EQ (processor.getActiveEditor(), nullptr) << "closing " << i;
        }

        EXPECT_GT (audio.getBlocks(), 20);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows) << "no window left behind";
        EXPECT_EQ (processor.getOptionsMenu(), optionsMenu);
        EXPECT_EQ (manager().getNumCables(), 2) << "the rack is the processor's and stays";
        EXPECT_NE (manager().getHeader(), nullptr);
        EXPECT_TRUE (manager().getHeader()->isVisible());
    }

    TEST_F (EditorTest, TwoInstancesShowTheirOwnPanelsAtOnce)
    {
        // Declared before its audio thread and its window, so it is destroyed after both.
        CvTestEditorProcessor second;
        second.getOpenGLOption()->value = 0.0f;
        EditorTestAudioThread firstAudio (processor);
        EditorTestAudioThread secondAudio (second);

        std::unique_ptr<juce::AudioProcessorEditor> firstWindow (processor.createEditorIfNeeded());
        std::unique_ptr<juce::AudioProcessorEditor> secondWindow (second.createEditorIfNeeded());

        for (auto* w : { firstWindow.get(), secondWindow.get() })
        {
            w->addToDesktop (0);
            w->setVisible (true);
        }

        pump (100);

        auto* firstEditor = dynamic_cast<CvPluginEditorWindow*> (firstWindow.get())->getEditor();
        auto* secondEditor = dynamic_cast<CvPluginEditorWindow*> (secondWindow.get())->getEditor();
        EXPECT_EQ (ModulationManager::of (processor)->getParentComponent(), firstEditor);
        EXPECT_EQ (ModulationManager::of (second)->getParentComponent(), secondEditor);

        firstWindow.reset();
        pump (50);
        EXPECT_EQ (ModulationManager::of (second)->getParentComponent(), secondEditor) << "the other stays open";
        // One tick by hand, to run the remaining editor's periodic work after the other instance's
        // editor is gone.
        secondEditor->timerCallback();
        secondWindow.reset();
        EXPECT_EQ (ModulationManager::of (second)->getParentComponent(), nullptr);
    }
}
