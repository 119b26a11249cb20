/*
 * Loads a state file into a plug-in and prints what the plug-in then reports, optionally saving
 * the state it gives back.
 */
#include "tools/corvane-host/CvHostTool.h"

// corvane-host state set <plugin> <file.xml> [--out <file.xml>]
int CvHostTool::runStateSet (const Arguments& arguments)
{
    // The command's two words count as positionals, so the plug-in is at index 2 and the file at
    // index 3.
    if (arguments.positional.size() < 4)
        throw UsageError { "state set needs a plug-in and a state file" };

    const auto setup = readSetup (arguments, 48000.0);
    auto plugin = loadPlugin (arguments.positional[2], setup.sampleRate, setup.blockSize);
    plugin->prepare (setup);
    applyStateFile (*plugin, arguments.positional[3]);

    if (auto product = plugin->getProductStateXml())
        print ("plug-in state <" + product->getTagName() + "> preset \"" + product->getStringAttribute ("presetName")
               + "\" version " + product->getStringAttribute ("pluginVersion"));

    print ("parameters after loading:");
    printParameters (*plugin);

    if (arguments.has ("--out"))
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.get ("--out"));
        // Asked of the plug-in again, not copied from the input file, so the two can differ. A
        // missing state and a failed write end in the same error.
        auto xml = plugin->getStateXml();

        if (xml == nullptr || ! file.replaceWithText (xml->toString()))
            throw Failure { "cannot write " + file.getFullPathName() };

        print ("wrote the state read back to " + file.getFullPathName());
    }

    return 0;
}
