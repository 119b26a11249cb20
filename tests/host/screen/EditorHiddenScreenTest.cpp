// Each product's editor, opened from its built bundle while audio plays,
// when the host hides its window (as a DAW does when the user closes a
// plug-in's window) and shows it again: the editor's own threads stop while
// nobody can see it, and once shown it shows what the host changed
// meanwhile, as an editor opened afresh would.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvPixelChecks.h"
#include "tools/hosting/CvEditorWindow.h"
#include "tools/hosting/CvScopedProductOption.h"
#include "tools/hosting/CvTestSignal.h"
#include "tools/hosting/CvThreadTimes.h"

#include <atomic>
#include <set>
#include <thread>

namespace
{
    bool haveDisplay()
    {
        return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
    }

    // What the host changes while the window is hidden, and where the face shows it (at 100 %).
    struct HiddenChange
    {
        const char* parameter;
        juce::Rectangle<int> control;
        size_t displayClocks; // threads the open editor's displays run
    };

    HiddenChange changeFor (const CvHostTestProduct& product)
    {
        if (juce::String (product.label) == "Kestrum")
            return { "Bypass", { 596, 140, 64, 24 }, 1 };

        return { "Tempo Sync", { 48, 244, 96, 24 }, 0 };
    }

    // Plays noise at -6 dBFS through the plug-in on a thread of its own.
    class Playing
    {
    public:
        explicit Playing (CvHostedPlugin& p)
            : plugin (p),
              input (CvTestSignal::noise (-6.0).generate (2, 48000, 48000.0)),
              thread ([this] { run(); })
        {
        }

        ~Playing()
        {
            stop = true;
            thread.join();
        }

    private:
        void run()
        {
            juce::AudioBuffer<float> block (plugin.getNumBufferChannels(), 512);

            for (int i = 0; ! stop; ++i)
            {
                fillFromSignal (plugin, block, input, (i * 512) % (48000 - 512));
                plugin.processBlock (block);
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        }

        CvHostedPlugin& plugin;
        juce::AudioBuffer<float> input;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    // The threads that came with the editor and are not JUCE's timer thread
    // (which also drives the window system's own clock): a display's clock.
    std::set<int> editorsOwnThreads (const std::map<int, CvThreadTimes::Thread>& before)
    {
        std::set<int> ids;

        for (const auto& [id, thread] : CvThreadTimes::read())
            if (before.count (id) == 0 && thread.name != "JUCE Timer")
                ids.insert (id);

        return ids;
    }

    juce::Image captureControl (const CvEditorWindow& window, juce::Rectangle<int> control)
    {
        juce::String error;
        const auto image = window.capture (error);
        EXPECT_TRUE (image.isValid()) << error;
        return image.isValid() ? image.getClippedImage (control).createCopy() : juce::Image();
    }

    class EditorHiddenScreen : public testing::TestWithParam<CvHostTestProduct>
    {
    };

    TEST_P (EditorHiddenScreen, RestsWhileTheHostHidesItsWindowAndShowsTheHostsChangesOnceShown)
    {
#if ! JUCE_LINUX
        GTEST_SKIP() << "reads the editor's pixels from an X display";
#endif
        if (! haveDisplay())
            GTEST_SKIP() << "no display (run under xvfb-run)";

        CvEditorWindow::ignoreDisplayErrors();
        const auto& product = GetParam();
        const auto change = changeFor (product);
        const CvScopedProductOption openGL (product.displayName, "EnableOpenGL", 0);
        const CvScopedProductOption scale (product.displayName, "InterfaceSize", 0);

        auto plugin = loadPreparedHostTestProduct (product);
        ASSERT_NE (plugin, nullptr);
        const auto parameter = plugin->findParameter (change.parameter);
        ASSERT_GE (parameter, 0);
        ASSERT_TRUE (plugin->setParameter (parameter, 0.0f));
        const Playing playing (*plugin);
        CvHostedPlugin::pumpMessages (100);
        const auto threadsBefore = CvThreadTimes::read();

        juce::String error;
        auto window = CvEditorWindow::open (plugin->getInstance(), error);
        ASSERT_NE (window, nullptr) << error;
        CvEditorWindow::pumpMessages (500);
        const auto whileShown = editorsOwnThreads (threadsBefore);
        EXPECT_EQ (whileShown.size(), change.displayClocks) << "the displays' clocks while shown";
        const auto off = captureControl (*window, change.control);

        window->setVisible (false);
        CvEditorWindow::pumpMessages (300);
        EXPECT_EQ (editorsOwnThreads (threadsBefore), std::set<int>()) << "threads of its own while hidden";

        ASSERT_TRUE (plugin->setParameter (parameter, 1.0f));
        CvEditorWindow::pumpMessages (300);
        window->setVisible (true);
        // The editor brings itself up to date as it shows; the display then
        // needs a frame (which takes longer under a sanitizer).
        CvEditorWindow::pumpMessages (CORVANE_SANITIZED ? 400 : 40);
        const auto reshown = captureControl (*window, change.control);
        EXPECT_EQ (editorsOwnThreads (threadsBefore).size(), whileShown.size()) << "its clocks run again";
        window.reset();
        CvEditorWindow::pumpMessages (100);

        // What a fresh editor shows with the host's change.
        window = CvEditorWindow::open (plugin->getInstance(), error);
        ASSERT_NE (window, nullptr) << error;
        CvEditorWindow::pumpMessages (500);
        const auto fresh = captureControl (*window, change.control);
        window.reset();

        EXPECT_GT (CvPixelChecks::pixelsApart (off, fresh), 20) << change.parameter << " looks different on and off";
        EXPECT_EQ (CvPixelChecks::pixelsApart (reshown, fresh), 0) << change.parameter << " as a fresh editor shows it";
    }

    CV_INSTANTIATE_FOR_PRODUCTS (EditorHiddenScreen);
} // namespace
