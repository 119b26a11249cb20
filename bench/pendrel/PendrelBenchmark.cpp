// Renders stereo 48 kHz audio in 512-sample blocks through the built Pendrel
// VST3 and, interleaved block by block, through Calf Vintage Delay (LV2), and
// prints the CPU time of each and their ratio; then the resident memory one
// Pendrel instance adds at 48 and 192 kHz.
//
//     pendrel_bench [--seconds <audio seconds per run>] [--repeats <runs>]
//                   [--pendrel <bundle>] [--calf <lv2 uri>]

#include "tools/hosting/CvCommandLine.h"
#include "tools/hosting/CvHostedPlugin.h"
#include "tools/hosting/CvMemoryCounters.h"
#include "tools/hosting/CvPluginBenchmark.h"
#include "tools/hosting/CvTestSignal.h"

#include <algorithm>
#include <cstdio>

namespace
{
    // Times one Pendrel instance against one Calf instance on the same noise buffer, then measures
    // how far the process's resident set grows when more Pendrel instances are added. Both
    // plug-ins stay loaded through two timing scenarios, and parameter changes carry over, so the
    // run at default settings has to come first. Calf is then released, while the first Pendrel
    // stays alive to keep its module loaded for the memory readings. A missing Calf only drops the
    // comparison, whereas a missing Pendrel ends the program with 1.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const char* const calfVintageDelay = "lv2:http://calf.sourceforge.net/plugins/VintageDelay";

    std::unique_ptr<CvHostedPlugin> loadPrepared (const juce::String& argument, double rate)
    {
        CvHostedPlugin::ProcessSetup setup;
        setup.sampleRate = rate;
        setup.blockSize = blockSize;
        // Both plug-ins are asked for stereo in and stereo out, so the timings compare equal
        // channel counts.
        setup.layout = juce::AudioProcessor::BusesLayout { { juce::AudioChannelSet::stereo() },
                                                           { juce::AudioChannelSet::stereo() } };

        return CvHostedPlugin::loadPreparedOrSay (argument, setup);
    }

    bool setParameter (CvHostedPlugin& plugin, const juce::String& name, float normalised)
    {
        const auto index = plugin.findParameter (name);

        // The index is tested first, so a negative one never reaches setParameter; a refused value
        // prints the same message as an unknown name.
        if (index < 0 || ! plugin.setParameter (index, normalised))
        {
            std::printf ("no parameter \"%s\" in %s\n", name.toRawUTF8(), plugin.getDescription().name.toRawUTF8());
            return false;
        }

        return true;
    }

    // Some seconds of processing, so that every page the plug-in writes is resident.
    void play (CvHostedPlugin& plugin, double seconds)
    {
        // The length follows the plug-in's own prepared rate: 0.5 s is 24000 samples per channel
        // at 48 kHz and 96000 at 192 kHz. The buffer is freed on return, before the caller reads
        // the memory.
        const auto input = CvTestSignal::noise (-12.0).generate (2, (int) (seconds * plugin.getSetup().sampleRate),
                                                                 plugin.getSetup().sampleRate);
        plugin.render (input);
    }

    // A null calf means Pendrel is timed alone and the ratio lines are left out.
    void runScenario (const char* title, CvHostedPlugin& pendrel, CvHostedPlugin* calf,
                      const juce::AudioBuffer<float>& input, int repeats)
    {
        // Pendrel goes in first, so results[0] is its cost and results[1] is Calf's.
        std::vector<CvHostedPlugin*> plugins { &pendrel };

        if (calf != nullptr)
            plugins.push_back (calf);

        std::vector<double> ratios, pendrelCosts, calfCosts;

        for (int run = 0; run < repeats; ++run)
        {
            const auto results = CvPluginBenchmark::run (plugins, input, nullptr);
            pendrelCosts.push_back (results[0].getCpuPerAudioSecond());

            if (calf != nullptr)
            {
                calfCosts.push_back (results[1].getCpuPerAudioSecond());
                // The ratio is taken within one run, so both costs met similar load; the printed
                // figure is the median of these, which can differ from the ratio of the two
                // printed medians.
                ratios.push_back (results[0].cpuSeconds / results[1].cpuSeconds);
            }
        }

        auto median = [] (std::vector<double> values)
        {
            std::sort (values.begin(), values.end());
            // With an even count this picks the upper middle value: four runs give index 2, the
            // third smallest.
            return values.empty() ? 0.0 : values[values.size() / 2];
        };

        std::printf ("%s\n", title);
        std::printf ("    Pendrel:     %8.3f ms CPU per second of audio\n", 1000.0 * median (pendrelCosts));

        if (calf != nullptr)
        {
            std::printf ("    Calf delay:  %8.3f ms CPU per second of audio\n", 1000.0 * median (calfCosts));
            std::printf ("    ratio Pendrel / Calf: %.3f (median of %d interleaved runs)\n", median (ratios), repeats);
        }
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const CvCommandLine commandLine (argc, argv);

    const auto seconds = commandLine.getOption ("--seconds", "20").getDoubleValue();
    // At least one run, so the medians have a value to report even for --repeats 0.
    const auto repeats = std::max (1, commandLine.getOption ("--repeats", "5").getIntValue());
    const auto pendrelBundle = commandLine.getOption ("--pendrel", CORVANE_PENDREL_VST3_BUNDLE);
    const auto calfUri = commandLine.getOption ("--calf", calfVintageDelay);

    // Read before anything is loaded, so that the first instance's figure includes its module.
    const auto residentBefore = CvMemoryCounters::getResidentBytes();
    auto pendrel = loadPrepared (pendrelBundle, sampleRate);

    if (pendrel == nullptr)
        return 1;

    auto calf = loadPrepared (calfUri, sampleRate);

    if (calf == nullptr)
        std::printf ("(timing Pendrel alone)\n");

    std::printf ("stereo, %.0f Hz, %d-sample blocks, %.1f s of noise at -12 dBFS per run\n\n", sampleRate, blockSize,
                 seconds);
    // Generated once and shared by both scenarios; the default 20 s makes 960000 samples per
    // channel.
    const auto input = CvTestSignal::noise (-12.0).generate (2, (int) (seconds * sampleRate), sampleRate);

    runScenario ("Default settings (Calf at its defaults, feedback 0.5):", *pendrel, calf.get(), input, repeats);

    if (! setParameter (*pendrel, "Feedback", 0.5f) || ! setParameter (*pendrel, "Jitter", 0.5f))
        return 1;

    // The result is ignored: a failure is printed, but the scenario still runs.
    if (calf != nullptr)
        setParameter (*calf, "Feedback", 0.5f);

    runScenario ("Pendrel with feedback 0.5 and jitter 0.5 (Calf feedback 0.5):", *pendrel, calf.get(), input, repeats);

    // Memory: what a second instance adds, once the module is loaded.
    calf.reset();
    play (*pendrel, 0.5);
    const auto residentOne = CvMemoryCounters::getResidentBytes();

    std::printf ("\nResident memory (the first instance with the module: %.1f MB)\n",
                 (residentOne - residentBefore) / 1048576.0);

    for (const double rate : { 48000.0, 192000.0 })
    {
        // Read afresh for each rate. The previous iteration's instance is destroyed at the end of
        // its pass, so the 192 kHz instance is not counted on top of a live 48 kHz one.
        const auto before = CvMemoryCounters::getResidentBytes();
        auto second = loadPrepared (pendrelBundle, rate);

        if (second == nullptr)
            return 1;

        // Played before the second reading, since memory that is reserved but not yet written
        // would not show in the resident set.
        play (*second, 0.5);
        std::printf ("    one more instance at %6.0f Hz: %.1f MB\n", rate,
                     (CvMemoryCounters::getResidentBytes() - before) / 1048576.0);
    }

    return 0;
}
