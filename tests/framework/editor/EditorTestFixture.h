#pragma once

#include "framework/editor/CvPluginEditorWindow.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvOptionsFile.h"
#include "framework/processor/CvParameter.h"
#include "modulation/ModulationManager.h"
#include "tests/support/editor/CvTestEditor.h"
#include "tests/support/editor/CvTestEditorProcessor.h"

#include <gtest/gtest.h>

// The test product with its editor opened as a host opens it, against a
// display of known size. OpenGL stays off unless a test turns it on.
struct EditorTest : public ::testing::Test
{
    EditorTest()
    {
        CvPluginEditor::setMainDisplayUserAreaSource ([this] { return display; });
        processor.getOpenGLOption()->value = 0.0f;
        processor.getInterfaceScaleOption()->value = 0.0f;
        processor.getDarkModeOption()->value = 1.0f;
        processor.getTooltipsOption()->value = 1.0f;
    }

    ~EditorTest() override
    {
        close();
        dismissWarnings();
        CvPluginEditor::setMainDisplayUserAreaSource ({});
    }

    void open()
    {
        close();
        window.reset (dynamic_cast<CvPluginEditorWindow*> (processor.createEditor()));
        ASSERT_NE (window, nullptr);
    }

    void close() { window.reset(); }

    CvTestEditor& editor() { return *dynamic_cast<CvTestEditor*> (window->getEditor()); }
    ModulationManager& manager() { return *processor.getModulationManager(); }
    CvColourScheme& scheme() { return *processor.getColourScheme(); }
    CvParameter& parameter (int index) { return *processor.getCvParameter (index); }

    void setScaleOption (float value) { processor.getInterfaceScaleOption()->value = value; }
    void tick() { editor().timerCallback(); }

    // The message boxes on screen: title, icon and number of buttons.
    static juce::StringArray warningTitles()
    {
        juce::StringArray titles;
        auto* modal = juce::ModalComponentManager::getInstance();

        for (int i = 0; i < modal->getNumModalComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
                titles.add (alert->getName()
                            + (alert->getAlertType() == juce::MessageBoxIconType::WarningIcon ? " (warning, " : " (")
                            + juce::String (alert->getNumButtons()) + " button)");

        return titles;
    }

    static void dismissWarnings()
    {
        auto* modal = juce::ModalComponentManager::getInstance();

        for (int i = modal->getNumModalComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
                alert->exitModalState (0);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // What the options file holds for a key, read as another instance would.
    static double storedOption (const juce::String& key)
    {
        return CvOptionsFile::open ("Corvane Edittest")->getDoubleValue (key, -1.0);
    }

    juce::Rectangle<int> display { 0, 0, 1920, 1080 };
    CvTestEditorProcessor processor;
    std::unique_ptr<CvPluginEditorWindow> window;
};
