// An editor nobody can see: hidden, unmapped or inside a hidden window, it
// ticks, paints and renders nothing, and the moment it shows again it shows
// what changed meanwhile. Its window sits inside a window of a "host", as a
// plug-in's does, so that the host can hide or unmap its own window without
// the editor's components hearing of it.

#include "modulation/ModulationPanelClock.h"
#include "modulation/MultiSlider.h"
#include "modulation/StepModulator.h"
#include "tests/framework/editor/EditorTestFixture.h"
#include "tests/modulation/ModulationTestProduct.h"
#include "tools/hosting/CvEditorWindow.h"

#include <functional>
#include <optional>

namespace
{
    void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Runs the message loop until the condition holds or two seconds pass.
    bool pumpUntil (const std::function<bool()>& condition, int milliseconds = 2000)
    {
        const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > giveUpAt)
                return false;

            pump (5);
        }

        return true;
    }

    // Lies over the whole editor and counts its paints: any repaint anywhere
    // on the face paints it too.
    class PaintCounter : public juce::Component
    {
    public:
        PaintCounter() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override { ++paints; }
        std::atomic<int> paints { 0 };
    };

    struct HiddenEditorTest : public EditorTest
    {
        HiddenEditorTest()
        {
            CvEditorWindow::ignoreDisplayErrors();
            host.setOpaque (true);
        }

        void SetUp() override
        {
#if ! JUCE_LINUX
            GTEST_SKIP() << "embeds and unmaps windows on an X display";
#endif
            if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
                GTEST_SKIP() << "no display (run under xvfb-run)";
        }

        ~HiddenEditorTest() override
        {
            // The editor's window lives inside the host's: it goes first.
            close();
            host.removeFromDesktop();
        }

        // The editor's window inside the host's window, as a plug-in's is, on screen.
        void openInHostWindow()
        {
            open();
            host.setSize (window->getWidth(), window->getHeight());
            host.addToDesktop (0);
            host.setVisible (true);
            window->addToDesktop (0, host.getPeer()->getNativeHandle());
            window->setVisible (true);
            counter.setBounds (editor().getLocalBounds());
            editor().addAndMakeVisible (counter);
        }

        bool isShown()
        {
            return editor().isShownOnScreen();
        }

        juce::Component host;
        PaintCounter counter;
    };

    // The ways a window stops being seen, and how each is undone.
    struct Hiding
    {
        const char* name;
        std::function<void (HiddenEditorTest&, bool shown)> apply;
    };

    const Hiding hidings[] {
        { "the host unmaps its window",
          [] (HiddenEditorTest& t, bool shown) { EXPECT_TRUE (CvEditorWindow::mapNativeWindow (t.host, shown)); } },
        { "the host unmaps the editor's window",
          [] (HiddenEditorTest& t, bool shown) { EXPECT_TRUE (CvEditorWindow::mapNativeWindow (*t.window, shown)); } },
        { "the host hides its window", [] (HiddenEditorTest& t, bool shown) { t.host.setVisible (shown); } },
        { "the editor's parent is hidden", [] (HiddenEditorTest& t, bool shown) { t.window->setVisible (shown); } },
    };

    TEST_F (HiddenEditorTest, RestsWhileHiddenAndShowsWhatChangedTheMomentItShowsAgain)
    {
        // A sine LFO moving the gain knob, an envelope whose display ticks on
        // the panel's clock.
        manager().setModulationVisible (true);
        rack::cable (manager(), rack::outputPin (manager(), 0, 0),
                     processor.getCvParameter (CvTestEditorProcessor::gainIndex)->getInputPin());
        rack::slot (manager(), 1).getController()->setModulatorType (ModulatorTypes::adsr, nullptr);
        EditorTestAudioThread audio (processor);
        auto& enable = parameter (CvTestEditorProcessor::enableIndex);

        for (const auto& hiding : hidings)
        {
            SCOPED_TRACE (hiding.name);
            openInHostWindow();
            ASSERT_TRUE (pumpUntil ([&] { return isShown(); })) << "shown once the window is mapped";
            EXPECT_TRUE (editor().isTimerRunning());
            EXPECT_NE (editor().getTooltipWindow(), nullptr);
            EXPECT_TRUE (manager().getPanelClock().isRunning());
            EXPECT_TRUE (pumpUntil ([&] { return counter.paints > 3; })) << "the modulated knob moves";

            hiding.apply (*this, false);
            ASSERT_TRUE (pumpUntil ([&] { return ! isShown(); }));
            EXPECT_FALSE (editor().isTimerRunning());
            EXPECT_EQ (editor().getTooltipWindow(), nullptr);
            EXPECT_FALSE (manager().getPanelClock().isRunning());

            pump (100);
            counter.paints = 0;
            const auto blocksBefore = audio.getBlocks();
            pump (400);
            EXPECT_GT (audio.getBlocks(), blocksBefore + 20) << "the audio played on";
            EXPECT_EQ (counter.paints.load(), 0) << "nothing painted for a window nobody sees";

            // Changed while nobody looked: on the face the moment it shows.
            const auto enabled = ! editor().enableButton.getToggleState();
            enable.setValue (enabled ? 1.0f : 0.0f);
            hiding.apply (*this, true);
            ASSERT_TRUE (pumpUntil ([&] { return isShown(); }));
            EXPECT_EQ (editor().enableButton.getToggleState(), enabled) << "without waiting for a tick";
            EXPECT_TRUE (editor().isTimerRunning());
            EXPECT_TRUE (manager().getPanelClock().isRunning());
            close();
        }
    }

    // The step display asks for repaints from the audio thread: only while
    // its panel is on screen.
    TEST_F (HiddenEditorTest, TheStepDisplayAsksForRepaintsOnlyWhileItsPanelIsOnScreen)
    {
        manager().setModulationVisible (true);
        rack::slot (manager(), 0).getController()->setModulatorType (ModulatorTypes::stepSequencer, nullptr);
        auto& bars = dynamic_cast<StepModulator&> (rack::modulator (manager(), 0)).getMultiSlider();

        const struct
        {
            const char* state;
            std::function<void()> enter;
            bool asks;
        } rows[] {
            { "no editor", [] {}, false },
            { "in an editor on screen",
              [&]
              {
                  openInHostWindow();
                  pumpUntil ([&] { return isShown(); });
              },
              true },
            { "the host unmaps its window",
              [&]
              {
                  CvEditorWindow::mapNativeWindow (host, false);
                  pumpUntil ([&] { return ! isShown(); });
              },
              false },
            { "the host maps it again",
              [&]
              {
                  CvEditorWindow::mapNativeWindow (host, true);
                  pumpUntil ([&] { return isShown(); });
              },
              true },
            { "the panel hidden",
              [&]
              {
                  manager().setModulationVisible (false);
                  pumpUntil ([&] { return ! manager().getPanelClock().isPanelShown(); });
              },
              false },
            { "the editor closed", [&] { close(); }, false },
        };

        for (const auto& row : rows)
        {
            row.enter();
            pump (50);
            ASSERT_FALSE (bars.isRepaintPending()) << row.state;
            std::thread audioThread ([&] { bars.advance(); });
            audioThread.join();
            EXPECT_EQ (bars.isRepaintPending(), row.asks) << row.state;
        }
    }

    //==============================================================================
    TEST (CvPluginEditorWindowRenderers, SoftwareRasterisersAreToldByName)
    {
        const struct
        {
            const char* renderer;
            bool software;
        } rows[] {
            { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
            { "softpipe", true },
            { "Software Rasterizer (swrast)", true },
            { "Mesa DRI Intel(R) UHD Graphics 620 (KBL GT2)", false },
            { "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false },
            { "", false },
        };

        for (const auto& row : rows)
            EXPECT_EQ (CvPluginEditorWindow::isSoftwareRenderer (row.renderer), row.software) << row.renderer;
    }

    struct OpenGLEditorTest : public HiddenEditorTest
    {
        OpenGLEditorTest() { processor.getOpenGLOption()->value = 1.0f; }
        ~OpenGLEditorTest() override { CvPluginEditorWindow::setLeavesSoftwareRenderers (false); }

        // False where the display offers no OpenGL at all.
        bool waitForRenderer()
        {
            return pumpUntil ([&] { return window->getOpenGLRendererName().isNotEmpty(); }, 5000);
        }
    };

    TEST_F (OpenGLEditorTest, RendersAFrameOnlyWhenSomethingWasRepaintedAndNoneWhileHidden)
    {
        // Kept on the virtual display's software renderer, to see the context's own behaviour.
        CvPluginEditorWindow::setLeavesSoftwareRenderers (true);
        manager().setModulationVisible (true);
        rack::cable (manager(), rack::outputPin (manager(), 0, 0),
                     processor.getCvParameter (CvTestEditorProcessor::gainIndex)->getInputPin());
        openInHostWindow();

        if (! waitForRenderer())
            GTEST_SKIP() << "no OpenGL on this display";

        ASSERT_TRUE (window->isUsingOpenGL());
        ASSERT_TRUE (pumpUntil ([&] { return isShown(); }));

        // The frames of showing the window come first; on a slow machine (or
        // under a sanitizer) the last of them may take a while.
        auto settled = window->getRenderedFrameCount();

        for (int wait = 0; wait < 20; ++wait)
        {
            pump (300);
            const auto now = window->getRenderedFrameCount();

            if (now == settled && wait > 0)
                break;

            settled = now;
        }

        // Nothing plays: the face is still.
        const auto still = window->getRenderedFrameCount();
        pump (500);
        EXPECT_EQ (window->getRenderedFrameCount(), still) << "a still face renders nothing";

        parameter (CvTestEditorProcessor::enableIndex).setValue (1.0f);
        EXPECT_TRUE (pumpUntil ([&] { return window->getRenderedFrameCount() > still; })) << "a repaint renders";

        // Playing moves the modulated knob: frames while shown, none while hidden.
        EditorTestAudioThread audio (processor);
        const auto beforePlaying = window->getRenderedFrameCount();
        EXPECT_TRUE (pumpUntil ([&] { return window->getRenderedFrameCount() > beforePlaying + 3; }));

        ASSERT_TRUE (CvEditorWindow::mapNativeWindow (host, false));
        ASSERT_TRUE (pumpUntil ([&] { return ! isShown(); }));
        pump (100);
        const auto hidden = window->getRenderedFrameCount();
        pump (500);
        EXPECT_EQ (window->getRenderedFrameCount(), hidden) << "nothing rendered for a window nobody sees";
    }

    TEST_F (OpenGLEditorTest, ASoftwareRendererDrawsWithoutOpenGLAndLeavesTheOptionOn)
    {
        openInHostWindow();
        EXPECT_TRUE (window->isUsingOpenGL()) << "the option is on";

        if (! waitForRenderer())
            GTEST_SKIP() << "no OpenGL on this display";

        const auto renderer = window->getOpenGLRendererName();

        if (! CvPluginEditorWindow::isSoftwareRenderer (renderer))
            GTEST_SKIP() << "a graphics driver renders here: " << renderer;

        EXPECT_FALSE (window->isUsingOpenGL()) << renderer;
        EXPECT_EQ (processor.getOpenGLOption()->value.load(), 1.0f) << "the user's choice stays";

        // Still drawn, now by JUCE's own renderer.
        counter.paints = 0;
        editor().repaint();
        EXPECT_TRUE (pumpUntil ([&] { return counter.paints > 0; }));
    }
} // namespace
