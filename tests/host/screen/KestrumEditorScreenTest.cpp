// The pictures the host tool takes of Kestrum's editor at rest and while it
// compresses. The signal plays in real time while the picture is taken, so
// the test runs alone: a machine busy with other tests could starve it.

#include "tests/host/CvHostTestProducts.h"
#include "tools/hosting/CvEditorWindow.h"

#include <set>

namespace
{
    const CvHostTestProduct& kestrum()
    {
        return getHostTestProducts()[0];
    }

    // The visualiser's place on the face, at 100 %.
    const juce::Rectangle<int> visualiserArea { 19, 46, 232, 232 };

    // The pixels of the visualiser in a picture of the editor: how many
    // colours, and how many look like the strokes of the processed signal
    // (pink) and the detector (blue).
    struct AreaSummary
    {
        int colours = 0;
        int pinkPixels = 0;
        int bluePixels = 0;
    };

    AreaSummary summarise (const juce::Image& image, juce::Rectangle<int> area)
    {
        std::set<juce::uint32> colours;
        AreaSummary summary;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                colours.insert (pixel.getARGB());

                if (pixel.getRed() > 150 && pixel.getGreen() < 90 && pixel.getBlue() > 60)
                    ++summary.pinkPixels;

                if (pixel.getBlue() > 150 && pixel.getRed() < 90 && pixel.getGreen() > 120)
                    ++summary.bluePixels;
            }

        summary.colours = (int) colours.size();
        return summary;
    }
}

TEST (KestrumEditorScreen, HostToolPicturesShowTheVisualiser)
{
    if (! CvEditorWindow::haveDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run)";

    struct Case
    {
        const char* name;
        juce::StringArray extraArguments;
        bool compressing;
    };

    const auto folder = juce::File::createTempFile ("kestrum-snapshots");
    folder.createDirectory();

    // Long enough for the first frame of a sanitizer build, which takes
    // more than the tool's default second there.
    const juce::String wait ("3000");

    const Case cases[] = {
        { "defaults", { "--wait", wait }, false },
        { "compressing",
          { "--signal", "noise:-6", "--set", "Threshold=0.625", "--set", "Ratio=0.42", "--wait", wait },
          true },
    };

    juce::Image atRest;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto png = folder.getChildFile (juce::String (c.name) + ".png");
        // A HOME of its own: tests beside it set the interface scale in theirs.
        juce::StringArray command { "env",
                                    "HOME=" + folder.getFullPathName(),
                                    CORVANE_HOST_TOOL,
                                    "snapshot",
                                    kestrum().getBundle().getFullPathName(),
                                    "--out",
                                    png.getFullPathName() };
        command.addArray (c.extraArguments);

        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (command));
        const auto output = tool.readAllProcessOutput();
        ASSERT_EQ (tool.getExitCode(), 0u) << output;
        ASSERT_TRUE (output.contains ("editor window 674 x 356")) << output;

        const auto image = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (image.isValid());
        const auto area = summarise (image, visualiserArea);

        // Grid, curve and threshold line at the least; with audio the
        // histories too.
        EXPECT_GE (area.colours, c.compressing ? 40 : 4);

        if (! c.compressing)
        {
            atRest = image;
            continue;
        }

        // The strokes of both histories, and their fills over most of the area.
        EXPECT_GT (area.pinkPixels, 20) << "the processed signal";
        EXPECT_GT (area.bluePixels, 20) << "the detector";

        int changed = 0;

        for (int y = visualiserArea.getY(); y < visualiserArea.getBottom(); ++y)
            for (int x = visualiserArea.getX(); x < visualiserArea.getRight(); ++x)
                changed += image.getPixelAt (x, y) != atRest.getPixelAt (x, y) ? 1 : 0;

        EXPECT_GT (changed, visualiserArea.getWidth() * visualiserArea.getHeight() / 3)
            << "against the picture at rest";
    }

    folder.deleteRecursively();
}
