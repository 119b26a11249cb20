/*
 * Times one or more plug-ins on one shared input, then prints the cost of each and how the first
 * compares with the others. runBench loads and prepares them all before it makes the input,
 * because the widest of them decides the channel count. describeResults takes the first result as
 * the reference for its ratios.
 */
#include "tools/corvane-host/CvHostTool.h"

#include "tools/hosting/CvPluginBenchmark.h"

// corvane-host bench <plugin> [<plugin> ...] [--lv2 <uri> ...] ...
namespace
{
    // The bundles given, then the LV2 plug-ins.
    juce::StringArray listPlugins (const CvHostTool::Arguments& arguments)
    {
        juce::StringArray pluginArguments;

        // Starts at 1 because index 0 holds the command word.
        for (int i = 1; i < arguments.positional.size(); ++i)
            pluginArguments.add (arguments.positional[i]);

        // "urn:a" becomes "lv2:urn:a", while a URI that already begins with lv2:, in either case,
        // stays as typed.
        for (const auto& uri : arguments.lv2Plugins)
            pluginArguments.add (uri.startsWithIgnoreCase ("lv2:") ? uri : "lv2:" + uri);

        return pluginArguments;
    }

    // Each plug-in's cost, then each against the first.
    juce::StringArray describeResults (const std::vector<CvPluginBenchmark::Result>& results)
    {
        juce::StringArray lines;

        for (const auto& result : results)
            lines.add (result.name + ": " + juce::String (result.getCpuPerAudioSecond(), 6)
                       + " CPU seconds per second of audio (" + juce::String (result.cpuSeconds, 4) + " s for "
                       + juce::String (result.audioSeconds, 3) + " s, " + juce::String (result.numBlocks) + " blocks)");

        // Costs of 0.02 and 0.01 give a ratio of 2.000: the first needs twice the time. A cost of
        // zero prints n/a instead of being divided by. With no results the loop does not start, so
        // front() is not reached.
        for (size_t i = 1; i < results.size(); ++i)
        {
            const auto other = results[i].getCpuPerAudioSecond();
            lines.add ("ratio " + results.front().name + " / " + results[i].name + ": "
                       + (other > 0.0 ? juce::String (results.front().getCpuPerAudioSecond() / other, 3)
                                      : juce::String ("n/a")));
        }

        return lines;
    }
} // namespace

int CvHostTool::runBench (const Arguments& arguments)
{
    const auto pluginArguments = listPlugins (arguments);

    if (pluginArguments.isEmpty())
        throw UsageError { "bench needs at least one plug-in" };

    const auto setup = readSetup (arguments, 48000.0);
    // plugins owns the instances and pointers borrows them in the same order. Growth of the first
    // vector moves only the unique_ptrs, so the raw pointers stay valid.
    std::vector<std::unique_ptr<CvHostedPlugin>> plugins;
    std::vector<CvHostedPlugin*> pointers;

    for (const auto& pluginArgument : pluginArguments)
    {
        plugins.push_back (loadPlugin (pluginArgument, setup.sampleRate, setup.blockSize));

        if (! plugins.back()->prepare (setup))
            throw Failure { "the plug-in refused its own layout: " + pluginArgument };

        pointers.push_back (plugins.back().get());
    }

    // --state and --set go to the first plug-in alone.
    applyStateAndSettings (*plugins.front(), arguments);

    // Main inputs of 0, 1 and 2 channels give 2; starting from 1 keeps one channel even when no
    // plug-in has a main input.
    int numChannels = 1;

    for (auto* plugin : pointers)
        numChannels = juce::jmax (numChannels, plugin->getNumMainInputChannels());

    const auto input = readSource (arguments.has ("--signal") ? arguments.get ("--signal") : juce::String ("noise:-12"),
                                   true, numChannels, setup.sampleRate, arguments, "input");
    // Declared outside the if because the benchmark takes its address; without --sidechain it gets
    // a null pointer, not this empty buffer.
    juce::AudioBuffer<float> sidechain;
    const auto hasSidechain = arguments.has ("--sidechain");

    if (hasSidechain)
        sidechain = readSidechain (arguments, 2, input, setup.sampleRate);

    print ("timing blocks of " + juce::String (setup.blockSize) + " at " + juce::String (setup.sampleRate) + " Hz"
           + (pointers.size() > 1 ? ", plug-ins interleaved block by block" : ""));
    printLines (describeResults (CvPluginBenchmark::run (pointers, input, hasSidechain ? &sidechain : nullptr)));
    return 0;
}
