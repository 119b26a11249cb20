// How long a built product VST3 takes to load the largest rack a state can
// hold with every control linked: 64 sine LFOs of 64 outputs each, every
// output, knob and button linked to "Modulation Control 1" (4416 links), the
// panel shown. Timed from handing the state over until the state the plug-in
// saves holds the rebuilt rack, the message thread's rebuild included (the
// host looks every 20 ms), with the editor closed and open. Before each load
// the instance holds a small rack with the panel shown, so that the slots are
// rebuilt on screen when the editor is open. Prints medians; asserts nothing.
//
//     rack_load_bench [--repeats <loads>] [--kestrum <bundle>] [--pendrel <bundle>]
//                     [--product kestrum|pendrel] [--editor 0|1]
//
// Without --product each product runs in a process of its own. The editor is
// opened only where there is a display (under xvfb-run, say).

#include "tools/hosting/CvCommandLine.h"
#include "tools/hosting/CvEditorWindow.h"
#include "tools/hosting/CvHostedPlugin.h"
#include "tools/hosting/CvLinkedRack.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
    constexpr int timeoutMilliseconds = 120000;

    bool runProduct (const char* name, const juce::String& bundle, int repeats, const juce::String& editorChoice)
    {
        const auto fullRack = CvLinkedRack::makeFullyLinked();
        std::printf ("%s, a rack of %d links\n", name, CvLinkedRack::countLinks (*fullRack));

        for (const bool editorOpen : { false, true })
        {
            if (editorChoice.isNotEmpty() && editorChoice.getIntValue() != (editorOpen ? 1 : 0))
                continue;

            if (editorOpen && ! CvEditorWindow::haveDisplay())
            {
                std::printf ("    editor open: no display, not timed\n");
                continue;
            }

            CvHostedPlugin::ProcessSetup setup;
            auto plugin = CvHostedPlugin::loadPreparedOrSay (bundle, setup);

            if (plugin == nullptr)
                return false;

            // The product's own rack, shown: what every load starts from.
            auto smallRack = plugin->getProductRack();

            if (smallRack == nullptr)
                return false;

            smallRack->setAttribute ("isModulationVisible", 1);
            std::unique_ptr<CvEditorWindow> window;

            if (editorOpen)
            {
                CvEditorWindow::ignoreDisplayErrors();
                juce::String error;
                window = CvEditorWindow::open (plugin->getInstance(), error);

                if (window == nullptr)
                {
                    std::printf ("    editor open: %s\n", error.toRawUTF8());
                    return false;
                }

                CvEditorWindow::pumpMessages (200);
            }

            std::vector<double> milliseconds;

            for (int i = 0; i < repeats; ++i)
            {
                if (! plugin->setProductRack (*smallRack, timeoutMilliseconds))
                    return false;

                CvHostedPlugin::pumpMessages (100);
                const auto started = juce::Time::getMillisecondCounterHiRes();

                if (! plugin->setProductRack (*fullRack, timeoutMilliseconds))
                {
                    std::printf ("    not rebuilt within %d s\n", timeoutMilliseconds / 1000);
                    return false;
                }

                milliseconds.push_back (juce::Time::getMillisecondCounterHiRes() - started);
            }

            std::sort (milliseconds.begin(), milliseconds.end());
            std::printf ("    editor %s %7.0f ms median (%.0f to %.0f) over %d loads\n",
                         editorOpen ? "open:  " : "closed:", milliseconds[milliseconds.size() / 2],
                         milliseconds.front(), milliseconds.back(), repeats);
        }

        return true;
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const CvCommandLine commandLine (argc, argv);
    const auto repeats = std::max (1, commandLine.getOption ("--repeats", "5").getIntValue());
    const auto editorChoice = commandLine.getOption ("--editor", {});
    const auto product = commandLine.getOption ("--product", {});

    if (product == "kestrum")
        return runProduct ("Kestrum", commandLine.getOption ("--kestrum", CORVANE_KESTRUM_VST3_BUNDLE), repeats,
                           editorChoice)
                   ? 0
                   : 1;

    if (product == "pendrel")
        return runProduct ("Pendrel", commandLine.getOption ("--pendrel", CORVANE_PENDREL_VST3_BUNDLE), repeats,
                           editorChoice)
                   ? 0
                   : 1;

    return commandLine.runForEachProduct ({ "kestrum", "pendrel" }) ? 0 : 1;
}
