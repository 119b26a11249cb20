// What Pendrel's editor shows on the screen as a host changes its spread
// mode. These tests read the screen, so they run alone: another test's
// window opened over theirs would be read instead.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvPixelChecks.h"
#include "tools/hosting/CvEditorWindow.h"
#include "tools/hosting/CvScopedProductOption.h"

namespace
{
    const CvHostTestProduct& pendrel()
    {
        return getHostTestProducts()[1];
    }

    constexpr int spreadModeIndex = 4;
    constexpr int editorTickMilliseconds = 50;

    // The face's left half, where the delay knobs are.
    juce::Image delaySection (CvEditorWindow& window)
    {
        juce::String error;
        const auto image = window.capture (error);
        EXPECT_TRUE (image.isValid()) << error;

        if (! image.isValid())
            return {};

        return image.getClippedImage ({ 0, 65, 200, 200 }).createCopy();
    }

    using CvPixelChecks::pixelsApart;

    // The delay section once the screen has drawn it and stopped changing:
    // two captures a tick apart agree (within reason: three seconds).
    juce::Image settledDelaySection (CvEditorWindow& window)
    {
        auto face = delaySection (window);

        for (int i = 0; i < 60; ++i)
        {
            CvEditorWindow::pumpMessages (editorTickMilliseconds);
            auto again = delaySection (window);

            // A window the display has not drawn yet reads as one colour, and
            // stays so for a while on a slow display.
            if (again.isValid() && ! CvEditorWindow::showsOneColour (again) && pixelsApart (again, face) == 0)
                break;

            face = again;
        }

        return face;
    }

    // The editor lays its knobs out again at its next tick (two ticks at the
    // most from the change); what the screen shows may lag behind that on a
    // busy display, so the test waits for the face to change, within reason,
    // and records how long it took.
    TEST (PendrelEditorHost, ASpreadModeTheHostSetsShowsOnTheFace)
    {
        CvEditorWindow::ignoreDisplayErrors();
        // Drawn without OpenGL, whose first frames a software display may
        // hold back longer.
        CvScopedProductOption openGL (pendrel().displayName, "EnableOpenGL", 0);
        auto plugin = loadPreparedHostTestProduct (pendrel());
        ASSERT_NE (plugin, nullptr);
        juce::String error;
        auto window = CvEditorWindow::open (plugin->getInstance(), error);
        ASSERT_NE (window, nullptr) << error;

        const auto linkedFace = settledDelaySection (*window);

        struct Row
        {
            const char* name;
            float spreadMode;
        };

        const Row rows[] = { { "offset", 0.5f }, { "independent", 1.0f }, { "linked", 0.0f } };
        auto previous = linkedFace;

        for (const auto& row : rows)
        {
            const auto start = juce::Time::getMillisecondCounter();
            ASSERT_TRUE (plugin->setParameter (spreadModeIndex, row.spreadMode));

            auto elapsed = [start] { return (int) (juce::Time::getMillisecondCounter() - start); };

            while (pixelsApart (delaySection (*window), previous) <= 100 && elapsed() < 3000)
                CvEditorWindow::pumpMessages (10);

            const auto shownAfter = elapsed();
            ::testing::Test::RecordProperty (juce::String (row.name).toStdString() + "ShownAfterMs", shownAfter);

            const auto face = settledDelaySection (*window);
            EXPECT_GT (pixelsApart (face, previous), 100) << row.name << ": the face changed";
            previous = face;
        }

        EXPECT_EQ (pixelsApart (previous, linkedFace), 0) << "back to linked, the face is as it was";
    }
} // namespace
