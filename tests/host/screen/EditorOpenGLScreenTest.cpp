// Each product's editor, opened from its built bundle with "Use OpenGL" on,
// on a virtual display whose OpenGL is Mesa's software rasteriser: once the
// context has named its renderer the editor draws without OpenGL (OpenGL's
// threads rest while the face moves), the user's option stays on, and the
// face is drawn.

#include "framework/processor/CvOptionsFile.h"
#include "tests/host/CvHostTestProducts.h"
#include "tools/hosting/CvEditorWindow.h"
#include "tools/hosting/CvScopedProductOption.h"
#include "tools/hosting/CvThreadTimes.h"

namespace
{
    // OpenGL's threads: JUCE's renderer and Mesa's rasteriser threads, which
    // take the name of the thread that made them.
    bool isOpenGLThread (const juce::String& name)
    {
        return name == "OpenGL Renderer" || name.startsWith ("llvmpipe");
    }

    juce::int64 openGLWakeUps()
    {
        juce::int64 wakeUps = 0;

        for (const auto& [id, thread] : CvThreadTimes::read())
            if (isOpenGLThread (thread.name))
                wakeUps += thread.wakeUps;

        return wakeUps;
    }

    // Wake-ups of OpenGL's threads while the host moves a knob on the face
    // for some time: every frame drawn through OpenGL wakes them.
    juce::int64 openGLWakeUpsWhileTheFaceMoves (CvHostedPlugin& plugin, int parameter, int milliseconds)
    {
        const auto before = openGLWakeUps();

        for (int elapsed = 0; elapsed < milliseconds; elapsed += 50)
        {
            plugin.setParameter (parameter, (elapsed / 50) % 2 == 0 ? 0.2f : 0.8f);
            CvEditorWindow::pumpMessages (50);
        }

        return openGLWakeUps() - before;
    }

    class EditorOpenGLScreen : public testing::TestWithParam<CvHostTestProduct>
    {
    };

    TEST_P (EditorOpenGLScreen, ASoftwareRendererGivesWayToPlainDrawingAndTheOptionStaysOn)
    {
#if ! JUCE_LINUX
        GTEST_SKIP() << "reads the editor's pixels from an X display";
#endif
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display (run under xvfb-run)";

        CvEditorWindow::ignoreDisplayErrors();
        const auto& product = GetParam();
        const CvScopedProductOption openGL (product.displayName, "EnableOpenGL", 1);
        auto plugin = loadPreparedHostTestProduct (product);
        ASSERT_NE (plugin, nullptr);

        const auto knob = plugin->findParameter (product.productParameters[0].name);
        ASSERT_GE (knob, 0);
        juce::String error;
        auto window = CvEditorWindow::open (plugin->getInstance(), error);
        ASSERT_NE (window, nullptr) << error;
        CvEditorWindow::pumpMessages (100);

        if (openGLWakeUps() == 0)
            GTEST_SKIP() << "no OpenGL on this display";

        // The context names its renderer with its first frame; give it time.
        for (int i = 0; i < 25 && openGLWakeUpsWhileTheFaceMoves (*plugin, knob, 200) > 0; ++i)
        {
        }

        EXPECT_EQ (openGLWakeUpsWhileTheFaceMoves (*plugin, knob, 500), 0) << "still drawing through OpenGL";

        const auto picture = window->capture (error);
        ASSERT_TRUE (picture.isValid()) << error;
        EXPECT_FALSE (CvEditorWindow::showsOneColour (picture)) << "the face is drawn";
        window.reset();

        const auto options = CvOptionsFile::open (product.displayName);
        EXPECT_EQ (options->getIntValue ("EnableOpenGL", -1), 1) << "the user's choice stays";
    }

    CV_INSTANTIATE_FOR_PRODUCTS (EditorOpenGLScreen);
} // namespace
