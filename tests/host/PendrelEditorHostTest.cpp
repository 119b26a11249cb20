// Pendrel's editor as a host opens it from the built bundle: its size with
// the modulation panel hidden and shown at every interface scale the display
// allows, and opening and closing while another thread plays audio.

#include "tests/host/CvHostTestProducts.h"
#include "tools/hosting/CvEditorWindow.h"
#include "tools/hosting/CvScopedProductOption.h"

#include <atomic>
#include <thread>

namespace
{
    const CvHostTestProduct& pendrel()
    {
        return getHostTestProducts()[1];
    }

    constexpr int faceWidth = 500;
    constexpr int editorHeightPanelHidden = 356;
    constexpr int editorHeightPanelShown = 453;
    // The scale must leave room for the panel and a title bar.
    constexpr int fitCheckHeight = editorHeightPanelShown + 40;
    constexpr int spreadModeIndex = 4;

    struct OpenedEditor
    {
        std::unique_ptr<CvHostedPlugin> plugin;
        std::unique_ptr<CvEditorWindow> window;
    };

    // A cable from the first slot into the right delay knob.
    void cableToRightKnob (juce::XmlElement& rack)
    {
        rack.removeChildElement (rack.getChildByName ("connections"), true);
        auto* cable = rack.createNewChildElement ("connections")->createNewChildElement ("connection_0");
        cable->setAttribute ("parameterXMLName", "DelayTimeR");
        cable->setAttribute ("modIndex", 0);
        cable->setAttribute ("outIndex", 0);
    }

    void open (OpenedEditor& opened, bool panelShown)
    {
        opened.plugin = loadPreparedHostTestProduct (pendrel());
        ASSERT_NE (opened.plugin, nullptr);

        if (panelShown)
            showHostTestPanel (*opened.plugin, true);

        juce::String error;
        opened.window = CvEditorWindow::open (opened.plugin->getInstance(), error);
        ASSERT_NE (opened.window, nullptr) << error;
        CvEditorWindow::pumpMessages (200);
    }

    juce::Rectangle<int> mainDisplayArea()
    {
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->userArea;

        return {};
    }

    //==============================================================================
    TEST (PendrelEditorHost, OpensAtItsSizeAtEveryScaleTheDisplayAllows)
    {
        CvEditorWindow::ignoreDisplayErrors();
        const auto area = mainDisplayArea();
        ASSERT_FALSE (area.isEmpty()) << "needs a display";

        for (int item = 0; item < 5; ++item)
        {
            // Outlives the plug-in, which writes its options as it goes.
            CvScopedProductOption scaleOption (pendrel().displayName, "InterfaceSize", item);
            const auto scale = 1.0f + 0.25f * (float) item;
            const bool fits =
                (int) (faceWidth * scale) <= area.getWidth() && (int) (fitCheckHeight * scale) <= area.getHeight();
            const auto shownScale = fits ? scale : 1.0f;

            for (const bool panelShown : { false, true })
            {
                OpenedEditor opened;
                open (opened, panelShown);

                if (opened.window == nullptr)
                    return;

                const auto height = panelShown ? editorHeightPanelShown : editorHeightPanelHidden;
                auto& editor = opened.window->getEditor();
                const auto where = juce::String (100 + 25 * item) + " %" + (panelShown ? ", panel shown" : "");
                EXPECT_EQ (editor.getWidth(), (int) (faceWidth * shownScale)) << where;
                EXPECT_EQ (editor.getHeight(), (int) (height * shownScale)) << where;
                opened.window.reset();
            }
        }
    }

    TEST (PendrelEditorHost, OpensAndClosesTwentyTimesWhileAnotherThreadPlays)
    {
        CvEditorWindow::ignoreDisplayErrors();
        auto plugin = loadPreparedHostTestProduct (pendrel());
        ASSERT_NE (plugin, nullptr);
        // Sockets and cables on the face: an LFO into the right delay knob.
        showHostTestPanel (*plugin, true, cableToRightKnob);
        ASSERT_TRUE (plugin->setParameter (spreadModeIndex, 0.5f));

        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };

        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), plugin->getSetup().blockSize);
                juce::Random random (3);

                while (! stop)
                {
                    for (int c = 0; c < block.getNumChannels(); ++c)
                        for (int i = 0; i < block.getNumSamples(); ++i)
                            block.setSample (c, i, 0.5f * random.nextFloat() - 0.25f);

                    plugin->processBlock (block);
                    ++blocks;
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });

        for (int i = 0; i < 20; ++i)
        {
            // Each editor takes up the OpenGL choice as it opens; every other one draws through it.
            CvScopedProductOption openGL (pendrel().displayName, "EnableOpenGL", i % 2);
            juce::String error;
            auto window = CvEditorWindow::open (plugin->getInstance(), error);
            ASSERT_NE (window, nullptr) << error;
            CvEditorWindow::pumpMessages (i % 4 == 0 ? 150 : 30);
            EXPECT_EQ (window->getEditor().getWidth(), faceWidth) << "opening " << i;
            EXPECT_EQ (window->getEditor().getHeight(), editorHeightPanelShown) << "opening " << i;

            // Every fourth time the panel is hidden and shown again while open.
            if (i % 4 == 1)
            {
                showHostTestPanel (*plugin, false);
                showHostTestPanel (*plugin, true);
                // The host's embedding answers a resize of the plug-in's
                // window with a call it posts to itself, and JUCE's does not
                // survive its window closing first: let it arrive.
                CvEditorWindow::pumpMessages (200);
                EXPECT_EQ (window->getEditor().getHeight(), editorHeightPanelShown) << "opening " << i;
            }

            window.reset();
            CvEditorWindow::pumpMessages (10);
        }

        const auto played = blocks.load();
        stop = true;
        audio.join();

        EXPECT_GT (played, 20);
        const auto state = plugin->getProductStateXml();
        ASSERT_NE (state, nullptr);
        auto* connections = state->getChildByName ("modulation")->getChildByName ("connections");
        ASSERT_NE (connections, nullptr);
        EXPECT_EQ (connections->getNumChildElements(), 1) << "the rack and its cable stay the processor's";
    }
} // namespace
