#include "tools/corvane-host/CvHostTool.h"

#include "tools/hosting/CvEditorWindow.h"
#include "tools/hosting/CvRealtimeAudio.h"
#include "tools/hosting/CvScopedProductOption.h"

#include <optional>
#include <set>

// corvane-host snapshot <plugin> --out <file.png> ...
namespace
{
    // How much longer a snapshot waits, at most, for a window to show its first frame.
    constexpr int maxExtraPaintWaits = 100;
    constexpr int extraPaintWaitMilliseconds = 100;
    // How long the window is given to draw itself whole before a snapshot.
    constexpr int exposePaintMilliseconds = 300;

    struct SnapshotOptions
    {
        int waitMilliseconds = 1000;
        std::optional<int> scaleItem;
    };

    SnapshotOptions readSnapshotOptions (const CvHostTool::Arguments& arguments)
    {
        SnapshotOptions options;

        if (arguments.has ("--wait"))
            options.waitMilliseconds = (int) CvHostTool::parseNumber (arguments.get ("--wait"), "--wait", 0.0, 60000.0);

        if (arguments.has ("--scale"))
        {
            // 1, 1.25, ... 2: the items of the interface-scale option.
            const auto scale = CvHostTool::parseNumber (arguments.get ("--scale"), "--scale", 1.0, 2.0);
            const auto item = (scale - 1.0) / 0.25;

            if (std::abs (item - std::round (item)) > 1.0e-6)
                throw CvHostTool::UsageError { "--scale must be 1, 1.25, 1.5, 1.75 or 2" };

            options.scaleItem = (int) std::round (item);
        }

        return options;
    }

    // Audio keeps flowing while the editor shows, so that its displays move
    // as they do in a playing host: main input and sidechain side by side, in
    // one looped source.
    std::unique_ptr<CvRealtimeAudio> playInRealTime (CvHostedPlugin& plugin, const juce::AudioBuffer<float>& input,
                                                     const juce::AudioBuffer<float>& sidechain,
                                                     const CvHostedPlugin::ProcessSetup& setup)
    {
        const auto mainChannels = input.getNumChannels();
        juce::AudioBuffer<float> source (mainChannels + sidechain.getNumChannels(), input.getNumSamples());
        source.clear();

        for (int c = 0; c < mainChannels; ++c)
            source.copyFrom (c, 0, input, c, 0, input.getNumSamples());

        for (int c = 0; c < sidechain.getNumChannels(); ++c)
            source.copyFrom (mainChannels + c, 0, sidechain, c, 0,
                             juce::jmin (input.getNumSamples(), sidechain.getNumSamples()));

        auto processBuffer =
            std::make_shared<juce::AudioBuffer<float>> (plugin.getNumBufferChannels(), setup.blockSize);
        auto* hosted = &plugin;
        const auto hasSidechain = sidechain.getNumChannels() > 0;

        return std::make_unique<CvRealtimeAudio> (
            [hosted, processBuffer, mainChannels, hasSidechain] (juce::AudioBuffer<float>& block)
            {
                juce::AudioBuffer<float> mainPart (block.getArrayOfWritePointers(), mainChannels,
                                                   block.getNumSamples());

                if (hasSidechain)
                {
                    juce::AudioBuffer<float> sidechainPart (block.getArrayOfWritePointers() + mainChannels,
                                                            block.getNumChannels() - mainChannels,
                                                            block.getNumSamples());
                    hosted->fillBlock (*processBuffer, mainPart, &sidechainPart, 0);
                }
                else
                {
                    hosted->fillBlock (*processBuffer, mainPart, nullptr, 0);
                }

                hosted->processBlock (*processBuffer);
            },
            source, setup.blockSize, setup.sampleRate);
    }

    // What the window shows once it has painted. An editor drawing through
    // OpenGL on a busy software display may take longer than the wait to show
    // its first frame: until it has, a window shows one colour.
    juce::Image captureFirstFrame (const CvEditorWindow& window, int waitMilliseconds, juce::String& error)
    {
        CvEditorWindow::pumpMessages (waitMilliseconds);

        // The last paint draws the window whole, so that a picture of the
        // same face is the same picture whatever repaints went before.
        if (window.exposeWhole())
            CvEditorWindow::pumpMessages (exposePaintMilliseconds);

        auto image = window.capture (error);

        for (int extra = 0; extra < maxExtraPaintWaits && image.isValid() && CvEditorWindow::showsOneColour (image);
             ++extra)
        {
            CvEditorWindow::pumpMessages (extraPaintWaitMilliseconds);
            image = window.capture (error);
        }

        return image;
    }

    // A window that never painted shows one colour.
    int countColours (const juce::Image& image)
    {
        std::set<juce::uint32> colours;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                colours.insert (image.getPixelAt (x, y).getARGB());

        return (int) colours.size();
    }
} // namespace

int CvHostTool::runSnapshot (const Arguments& arguments)
{
    if (! arguments.has ("--out"))
        throw UsageError { "snapshot needs --out" };

    const auto options = readSnapshotOptions (arguments);
    CvEditorWindow::ignoreDisplayErrors();
    const auto setup = readSetup (arguments, 48000.0);
    const auto& pluginArgument = arguments.positional[1];

    auto productOptions = readProductOptions (arguments);

    if (options.scaleItem.has_value())
        productOptions.insert (productOptions.begin(), { "InterfaceSize", (double) *options.scaleItem });

    // Declared first, so that they put the options back after the plug-in,
    // which writes its options when it goes, is gone.
    const auto scopedOptions = setProductOptions (pluginArgument, productOptions, setup);

    if (options.scaleItem.has_value())
        print ("interface scale " + juce::String (100 + 25 * *options.scaleItem) + "% for "
               + scopedOptions.front()->getProductName());

    auto plugin = loadPlugin (pluginArgument, setup.sampleRate, setup.blockSize);

    if (! plugin->prepare (setup))
        throw Failure { "the plug-in refused its own layout" };

    applyStateAndSettings (*plugin, arguments);
    playSilence (*plugin, setup.blockSize, 8);

    std::unique_ptr<CvRealtimeAudio> audio;

    if (arguments.has ("--signal"))
    {
        const auto input =
            readSource (arguments.get ("--signal"), true, juce::jmax (1, plugin->getNumMainInputChannels()),
                        setup.sampleRate, arguments, "signal");
        const auto sidechain =
            arguments.has ("--sidechain")
                ? readSource (arguments.get ("--sidechain"), true, juce::jmax (1, plugin->getNumSidechainChannels()),
                              setup.sampleRate, arguments, "sidechain")
                : juce::AudioBuffer<float>();
        audio = playInRealTime (*plugin, input, sidechain, setup);
    }

    juce::String error;
    auto window = CvEditorWindow::open (plugin->getInstance(), error);

    if (window == nullptr)
        throw Failure { error };

    const auto image = captureFirstFrame (*window, options.waitMilliseconds, error);
    const auto bounds = window->getScreenBounds();
    window.reset();
    audio.reset();
    plugin.reset();

    if (! image.isValid())
        throw Failure { error };

    print ("editor window " + juce::String (bounds.getWidth()) + " x " + juce::String (bounds.getHeight())
           + (image.getBounds().getWidth() < bounds.getWidth() || image.getHeight() < bounds.getHeight()
                  ? " (cut to the screen)"
                  : ""));

    const auto file = writePicture (image, arguments.get ("--out"));
    print ("wrote " + file.getFullPathName() + " (" + juce::String (image.getWidth()) + " x "
           + juce::String (image.getHeight()) + " pixels, " + juce::String (countColours (image)) + " colours)");
    return 0;
}
