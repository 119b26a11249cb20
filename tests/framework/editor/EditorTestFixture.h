/*
 * Provides the fixture and the audio thread that editor tests build on. EditorTest owns a
 * processor and at most one editor window, fixes the options an editor reads and replaces the
 * display area with its own rectangle; open() and close() control the window's life, and the
 * accessors reach through it. EditorTestAudioThread drives a processor from a second thread
 * between its constructor and destructor, so the processor has to outlive it.
 */
#pragma once

#include "framework/editor/CvPluginEditorWindow.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvOptionsFile.h"
#include "framework/processor/CvParameter.h"
#include "modulation/ModulationManager.h"
#include "tools/edittest/CvTestEditor.h"
#include "tools/edittest/CvTestEditorProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The test product with its editor opened as a host opens it, against a
// display of known size. OpenGL stays off unless a test turns it on.
struct EditorTest : public ::testing::Test
{
    EditorTest()
    {
        // The source is static and the lambda reads the member at each call, so a test can change
        // display later and the next query sees it.
        CvPluginEditor::setMainDisplayUserAreaSource ([this] { return display; });
        processor.getOpenGLOption()->value = 0.0f;
        processor.getInterfaceScaleOption()->value = 0.0f;
        processor.getDarkModeOption()->value = 1.0f;
        processor.getTooltipsOption()->value = 1.0f;
    }

    // Runs after the destructors of derived fixtures and before the members go, so the processor
    // is still alive while the window closes.
    ~EditorTest() override
    {
        close();
        dismissWarnings();
        // The installed lambda holds this fixture's address and must not outlast it.
        CvPluginEditor::setMainDisplayUserAreaSource ({});
    }

    void open()
    {
        // Without this the new editor would be created while the old one still exists, since
        // reset() destroys the old window only after its argument is evaluated.
        close();
        window.reset (dynamic_cast<CvPluginEditorWindow*> (processor.createEditor()));
        // A failed assertion returns from open() only; the calling test carries on unless it
        // checks for itself.
        ASSERT_NE (window, nullptr);
    }

    void close() { window.reset(); }

    // Valid only after a successful open(): the window pointer is dereferenced unchecked, and
    // tick() relies on it too.
    CvTestEditor& editor() { return *dynamic_cast<CvTestEditor*> (window->getEditor()); }
    ModulationManager& manager() { return *ModulationManager::of (processor); }
    CvColourScheme& scheme() { return *processor.getColourScheme(); }
    CvParameter& parameter (int index) { return *processor.getCvParameter (index); }

    void setScaleOption (float value) { processor.getInterfaceScaleOption()->value = value; }
    void tick() { editor().timerCallback(); }

    // The message boxes on screen: title, icon and number of buttons.
    static juce::StringArray warningTitles()
    {
        juce::StringArray titles;
        auto* modal = juce::ModalComponentManager::getInstance();

        // Modal components that are not alert windows are passed over. A warning box named Scale
        // with one button gives "Scale (warning, 1 button)"; with another icon it gives "Scale (1
        // button)".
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

        // Counts down because a dismissed box drops out of the list, which leaves the lower
        // indices valid.
        for (int i = modal->getNumModalComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
                alert->exitModalState (0);

        // The modal manager finishes dismissed boxes asynchronously, so the loop has to run before
        // they are really gone.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // What the options file holds for a key, read as another instance would.
    static double storedOption (const juce::String& key)
    {
        // A result of -1 means the key is absent, which keeps it apart from a stored 0.
        return CvOptionsFile::open ("Corvane Edittest")->getDoubleValue (key, -1.0);
    }

    juce::Rectangle<int> display { 0, 0, 1920, 1080 };
    CvTestEditorProcessor processor;
    std::unique_ptr<CvPluginEditorWindow> window;
};

// Plays blocks on a thread of its own, as a host's audio thread does, until
// it is destroyed.
class EditorTestAudioThread
{
public:
    explicit EditorTestAudioThread (juce::AudioProcessor& p)
        : processor (p)
    {
        // The layout and block size match the buffer in run(), and preparation is complete before
        // the thread can call processBlock.
        processor.setPlayConfigDetails (2, 2, 48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this] { run(); });
    }

    ~EditorTestAudioThread()
    {
        // The order matters: the flag ends the loop, join() waits for the block in progress, and
        // only then may the resources be released.
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    int getBlocks() const noexcept { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // A fixed seed gives the same noise, from -0.5 up to 0.5, on every run.
        juce::Random random (1);

        while (! stop)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);

            processor.processBlock (buffer, midi);
            // Counted after processBlock returns, so getBlocks() reports finished blocks only.
            ++blocks;
            // A block lasts 256 / 48000 s, about 5.3 ms, so this short pause lets blocks come
            // faster than real time without spinning.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
