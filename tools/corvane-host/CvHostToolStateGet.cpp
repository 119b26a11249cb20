/*
 * Loads a plug-in, applies the requested state and settings, and gives its resulting state as XML,
 * to a file or to standard output.
 */
#include "tools/corvane-host/CvHostTool.h"

#include <iostream>

// corvane-host state get <plugin> [--state <file.xml>] [--set P=V ...] [--product] [--out <file.xml>]
int CvHostTool::runStateGet (const Arguments& arguments)
{
    const auto toFile = arguments.has ("--out");
    // Set before anything is loaded or printed: without --out, standard output carries the XML,
    // and log lines mixed into it would break it for a reader.
    logToStandardError = ! toFile;

    const auto setup = readSetup (arguments, 48000.0);
    auto plugin = loadPlugin (arguments.positional[2], setup.sampleRate, setup.blockSize);
    plugin->prepare (setup);
    applyStateAndSettings (*plugin, arguments);

    // Parameter changes reach the plug-in with its next block.
    playSilence (*plugin, setup.blockSize, 1);
    // Gives work that waits for the message thread a chance to run before the state is read.
    CvHostedPlugin::pumpMessages (50);

    auto xml = arguments.flags.contains ("--product") ? plugin->getProductStateXml() : plugin->getStateXml();

    // Covers both choices above, the product's own state and the whole one.
    if (xml == nullptr)
        throw Failure { "the state holds no plug-in element" };

    const auto text = xml->toString();

    if (toFile)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.get ("--out"));

        if (! file.replaceWithText (text))
            throw Failure { "cannot write " + file.getFullPathName() };

        print ("wrote state <" + xml->getTagName() + "> to " + file.getFullPathName());
    }
    else
    {
        std::cout << text << std::flush;
    }

    return 0;
}
