// Kestrum's editor as a host opens it from the built bundle: its size at each
// interface scale with the modulation panel hidden and shown, opening and
// closing while audio plays and parameters move, and a scale too large for
// the screen.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"
#include "tools/hosting/CvEditorWindow.h"
#include "tools/hosting/CvScopedProductOption.h"
#include "tools/hosting/CvTestSignal.h"

#include <atomic>
#include <thread>

namespace
{
    const CvHostTestProduct& kestrum()
    {
        return getHostTestProducts()[0];
    }

    constexpr int faceWidth = 674;
    constexpr int heightPanelHidden = 356;
    constexpr int heightPanelShown = 453;

    // A scale is kept only when the editor fits the display with its panel
    // shown, with room for a title bar.
    bool scaleFits (double scale)
    {
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        return (int) (faceWidth * scale) <= area.getWidth()
               && (int) ((heightPanelShown + 40) * scale) <= area.getHeight();
    }
}

TEST (KestrumEditorHost, OpensAtTheFaceSizeForEachScaleWithThePanelHiddenAndShown)
{
    if (! CvEditorWindow::haveDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run)";

    CvEditorWindow::ignoreDisplayErrors();

    for (int item = 0; item <= 4; ++item)
    {
        const auto scale = 1.0 + 0.25 * item;

        if (! scaleFits (scale))
            continue; // refused with a warning, and kept at 100 %: see the editor's own tests

        const CvScopedProductOption scaleOption (kestrum().displayName, "InterfaceSize", item);
        const CvScopedProductOption openGLOption (kestrum().displayName, "EnableOpenGL", 0);

        for (const auto shown : { false, true })
        {
            SCOPED_TRACE ("scale " + juce::String (scale).toStdString() + (shown ? ", panel shown" : ", panel hidden"));
            auto plugin = loadPreparedHostTestProduct (kestrum());
            ASSERT_NE (plugin, nullptr);
            showHostTestPanel (*plugin, shown);

            juce::String error;
            auto window = CvEditorWindow::open (plugin->getInstance(), error);
            ASSERT_NE (window, nullptr) << error;
            CvEditorWindow::pumpMessages (100);

            const auto height = shown ? heightPanelShown : heightPanelHidden;
            EXPECT_EQ (window->getEditor().getWidth(), (int) (faceWidth * scale));
            EXPECT_EQ (window->getEditor().getHeight(), (int) (height * scale));
            window.reset();
        }
    }
}

TEST (KestrumEditorHost, OpensAndClosesTwentyTimesWhileAudioPlaysAndParametersMove)
{
    if (! CvEditorWindow::haveDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run)";

    CvEditorWindow::ignoreDisplayErrors();
    const CvScopedProductOption openGLOption (kestrum().displayName, "EnableOpenGL", 0);
    auto plugin = loadPreparedHostTestProduct (kestrum(), 48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    // Compressing, so that every display has something to show.
    plugin->setParameter (plugin->findParameter ("Threshold"), 0.6f);
    plugin->setParameter (plugin->findParameter ("Ratio"), 0.5f);

    const auto input = CvTestSignal::noise (-6.0).generate (2, 48000, 48000.0);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    juce::String firstProblem;

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), 256);

            for (int i = 0; ! stop; ++i)
            {
                fillFromSignal (*plugin, block, input, (i * 256) % (48000 - 256));
                plugin->processBlock (block);
                ++blocks;

                const auto problem = CvSignalChecks::findBadSamples (block);

                if (problem.isNotEmpty() && firstProblem.isEmpty())
                    firstProblem = "block " + juce::String (i) + ": " + problem;

                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    // A host thread automating everything but the bypasses meanwhile.
    std::thread automation (
        [&]
        {
            juce::Random random (7);
            auto* bypass = plugin->getInstance().getBypassParameter();
            const auto productBypass = plugin->findParameter ("Bypass");

            while (! stop)
            {
                const auto index = random.nextInt (plugin->getNumParameters());
                auto* parameter = plugin->getParameter (index);

                if (parameter != bypass && index != productBypass)
                    parameter->setValueNotifyingHost (random.nextFloat());

                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    for (int i = 0; i < 20; ++i)
    {
        juce::String error;
        auto window = CvEditorWindow::open (plugin->getInstance(), error);
        ASSERT_NE (window, nullptr) << error;
        CvEditorWindow::pumpMessages (40 + 7 * (i % 5));
        window.reset();
        CvEditorWindow::pumpMessages (i % 2 == 0 ? 0 : 15);
    }

    stop = true;
    audio.join();
    automation.join();
    CvHostedPlugin::pumpMessages (20);

    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (firstProblem, "");
    const auto output = plugin->render (CvTestSignal::noise (-6.0).generate (2, 4800, 48000.0));
    EXPECT_EQ (CvSignalChecks::findBadSamples (output), "") << "still whole afterwards";
}

// A scale too large for the screen is refused while the host builds the
// editor, which JUCE's VST3 wrapper on Linux does with the plug-in's message
// manager locked. The host tool opens the editor as a host does, in a
// process of its own that may be ended should it hang, and with an options
// file of its own, so that no other test sees the scale meanwhile.
TEST (KestrumEditorHost, AScaleTooLargeForTheScreenOpensAt100PercentWithAWarningAndNeverHangs)
{
#if ! JUCE_LINUX
    GTEST_SKIP() << "reads the window titles from an X display";
#endif

    if (! CvEditorWindow::haveDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run)";

    if (scaleFits (2.0))
        GTEST_SKIP() << "the display is large enough for 200 %";

    const auto home = juce::File::createTempFile ("kestrum-scale-home");
    ASSERT_TRUE (home.createDirectory());
    const auto png = home.getChildFile ("editor.png");

    const juce::StringArray command { "env",
                                      "HOME=" + home.getFullPathName(),
                                      CORVANE_HOST_TOOL,
                                      "snapshot",
                                      kestrum().getBundle().getFullPathName(),
                                      "--scale",
                                      "2",
                                      "--wait",
                                      "2000",
                                      "--out",
                                      png.getFullPathName() };
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (command));

    // The warning is on the screen as long as the editor is open.
    bool warningShown = false;
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 180000;

    while (tool.isRunning() && juce::Time::getMillisecondCounter() < giveUpAt)
    {
        warningShown = warningShown || CvEditorWindow::getTopLevelWindowTitles().contains ("Interface Scale");
        juce::Thread::sleep (50);
    }

    const auto ended = ! tool.isRunning();

    if (! ended)
        tool.kill();

    const auto output = tool.readAllProcessOutput();
    home.deleteRecursively();

    ASSERT_TRUE (ended) << "the host hung opening the editor\n" << output;
    EXPECT_EQ (tool.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("interface scale 200%")) << output;
    EXPECT_TRUE (output.contains ("editor window 674 x 356")) << output;
    EXPECT_TRUE (warningShown);
}
