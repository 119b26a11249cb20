/*
 * Prints a plain-text report on one plug-in: identity, buses, behaviour and parameters. runInfo
 * loads it, prepares it and plays some silence before it reads anything, since latency and tail
 * may settle only once audio has run. Three helpers then each turn one part into lines, taking
 * general facts from the JUCE description and instance and adding VST3 details where
 * CvVst3Introspection supplies them.
 */
#include "tools/corvane-host/CvHostTool.h"

#include "tools/hosting/CvVst3Introspection.h"

// corvane-host info <plugin>
namespace
{
    juce::String yesNo (bool value)
    {
        return value ? "yes" : "no";
    }

    // Words for the common widths, a number for the rest: 0 gives "disabled", 2 gives "stereo" and
    // 6 gives "6 channels".
    juce::String describeChannelCount (int numChannels)
    {
        // clang-format off
        switch (numChannels)
        {
            case 0:  return "disabled";
            case 1:  return "mono";
            case 2:  return "stereo";
            default: break;
        }
        // clang-format on

        return juce::String (numChannels) + " channels";
    }

    // Who made it and what it is, as the host's scan and, for a VST3, its class say.
    juce::StringArray describeIdentity (CvHostedPlugin& plugin)
    {
        // These fields come from the description the host holds, so they are there for both
        // plug-in formats.
        const auto& description = plugin.getDescription();
        juce::StringArray lines;
        lines.add ("format: " + description.pluginFormatName);
        lines.add ("name: " + description.name);
        lines.add ("vendor: " + description.manufacturerName);
        lines.add ("version: " + description.version);
        lines.add ("category: " + description.category);
        // Padding keeps both ids at eight hex digits, so 0x1a2b prints as 00001a2b and ids can be
        // compared as text.
        lines.add ("uid: " + juce::String::toHexString (description.uniqueId).paddedLeft ('0', 8) + " (deprecated uid "
                   + juce::String::toHexString (description.deprecatedUid).paddedLeft ('0', 8) + ")");

        // Read from the bundle rather than from the running instance. If no class info comes back
        // the line is left out and the rest of the report still prints.
        if (plugin.isVst3())
            if (auto classInfo = CvVst3Introspection::readClassInfo (plugin.getBundle()))
                lines.add ("vst3 class: " + classInfo->classId + " \"" + classInfo->name + "\" vendor \""
                           + classInfo->vendor + "\" version " + classInfo->version + " sub-categories "
                           + classInfo->subCategories + " sdk " + classInfo->sdkVersion + ", controller "
                           + classInfo->controllerClassId);

        return lines;
    }

    // Its buses, as a VST3 declares them and as the host lays them out.
    juce::StringArray describeBuses (CvHostedPlugin& plugin)
    {
        auto& instance = plugin.getInstance();
        juce::StringArray lines;

        // These lines give the VST3 declaration, with its main or auxiliary role and default
        // activation. The loop after them reports the layout JUCE holds now, so the two can
        // differ, for example when a bus is inactive.
        if (plugin.isVst3())
            for (const auto& bus : CvVst3Introspection::readAudioBuses (instance))
                lines.add (juce::String (bus.isInput ? "vst3 input bus: " : "vst3 output bus: ") + bus.name + ", "
                           + describeChannelCount (bus.channelCount) + (bus.isAuxiliary ? ", auxiliary" : ", main")
                           + (bus.isDefaultActive ? ", active by default" : ", inactive by default"));

        // Inputs first, then outputs, with one line for each direction even when it has no buses.
        for (const auto isInput : { true, false })
        {
            juce::StringArray buses;

            // A null bus is skipped, and the count printed below is that of the buses collected
            // here.
            for (int i = 0; i < instance.getBusCount (isInput); ++i)
                if (auto* bus = instance.getBus (isInput, i))
                    buses.add (bus->getName() + " (" + describeChannelCount (bus->getNumberOfChannels()) + ")");

            // Two stereo inputs read "inputs: 4 channels in 2 buses: Main (stereo), Side
            // (stereo)". The channel total comes from the instance, not from adding up the buses.
            lines.add (
                juce::String (isInput ? "inputs: " : "outputs: ")
                + juce::String (isInput ? instance.getTotalNumInputChannels() : instance.getTotalNumOutputChannels())
                + " channels in " + juce::String (buses.size()) + " buses: " + buses.joinIntoString (", "));
        }

        return lines;
    }

    // What it reports once it runs: latency, tail, MIDI and programs.
    juce::StringArray describeBehaviour (CvHostedPlugin& plugin)
    {
        // Expects a plug-in that has been prepared and has played; runInfo sees to that before it
        // calls this.
        auto& instance = plugin.getInstance();
        juce::StringArray lines;
        // The rate is fixed text, not read from the instance, so it has to be changed along with
        // the rate runInfo uses.
        lines.add ("latency: " + juce::String (instance.getLatencySamples()) + " samples at 48000 Hz");
        lines.add ("tail: " + juce::String (instance.getTailLengthSeconds(), 3) + " s");
        lines.add ("accepts midi: " + yesNo (instance.acceptsMidi()));
        lines.add ("produces midi: " + yesNo (instance.producesMidi()));
        lines.add ("programs: " + juce::String (instance.getNumPrograms()) + ", current "
                   + juce::String (instance.getCurrentProgram()));

        // Adds the plug-in's own program lists to the JUCE count above; the line is left out when
        // none can be read.
        if (plugin.isVst3())
            if (auto programs = CvVst3Introspection::readPrograms (instance))
                lines.add ("vst3 program lists: " + juce::String (programs->numProgramLists)
                           + ", programs in the first: " + juce::String (programs->numProgramsInFirstList)
                           + ", the first named \"" + programs->firstProgramName + "\"");

        return lines;
    }
} // namespace

int CvHostTool::runInfo (const Arguments& arguments)
{
    // Index 0 is the command word, so the plug-in is at 1.
    auto plugin = loadPlugin (arguments.positional[1], 48000.0, 512);

    // Latency and tail are what the plug-in reports once it runs.
    CvHostedPlugin::ProcessSetup setup;
    plugin->prepare (setup);
    // Has to come after prepare and before the describe calls, which read the values the plug-in
    // reports by then.
    playSilence (*plugin, setup.blockSize, 4);
    CvHostedPlugin::pumpMessages (100);

    printLines (describeIdentity (*plugin));
    printLines (describeBuses (*plugin));
    printLines (describeBehaviour (*plugin));
    // The count goes ahead of the list, so a reader of the output knows how many parameters to
    // expect.
    print ("parameters: " + juce::String (plugin->getNumParameters()));
    printParameters (*plugin);
    return 0;
}
