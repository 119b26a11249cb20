// Renders stereo 48 kHz audio in 512-sample blocks through instances of each
// built product VST3 holding an empty modulation rack, the default rack (two
// free LFO slots) and racks of six slots of one type (LFOs, input followers,
// step sequencers, ADSRs idle and fired, Lightpads and, in Kestrum,
// gain-reduction followers), each slot cabled to one of the product's
// parameters: one instance per rack, every
// block going through each in turn, so that they share the machine's state.
// Prints the CPU time of each and what the modulation adds to the product's
// own cost.
//
//     modulation_bench [--seconds <audio seconds per run>] [--repeats <runs>]
//                      [--kestrum <bundle>] [--pendrel <bundle>] [--product kestrum|pendrel]
//
// Without --product each product runs in a process of its own, as in a host
// that sandboxes plug-ins: the two modules export the same JUCE symbols.

#include "bench/modulation/BenchRack.h"
#include "tools/hosting/CvCommandLine.h"
#include "tools/hosting/CvHostedPlugin.h"
#include "tools/hosting/CvPluginBenchmark.h"
#include "tools/hosting/CvTestSignal.h"

#include <algorithm>
#include <cstdio>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numSlots = 6;

    // The racks timed, one instance each; the first is the product's own cost.
    struct RackKind
    {
        const char* label;
        const char* type; // null: the product's default rack, or none
        int slots;
        bool kestrumOnly;
        bool fired = false; // a seventh slot, a square LFO, fires every slot's trigger
    };

    const RackKind rackKinds[] = {
        { "empty rack:", nullptr, 0, false },
        { "default rack (2 LFOs):", nullptr, -1, false }, // as the product starts
        { "six LFOs, each cabled:", "sine", numSlots, false },
        { "six input followers:", "inputFollower", numSlots, false },
        { "six step sequencers:", "step", numSlots, false },
        { "six ADSRs, idle:", "adsrmod", numSlots, false },
        { "six ADSRs, fired*:", "adsrmod", numSlots, false, true },
        { "six Lightpads, no block:", "lightpad", numSlots, false },
        { "six gain-reduction followers:", "gainReduction", numSlots, true },
    };

    std::unique_ptr<CvHostedPlugin> loadPrepared (const juce::String& argument)
    {
        // Each product's own default buses: stereo, and Kestrum's stereo sidechain.
        CvHostedPlugin::ProcessSetup setup;
        setup.sampleRate = sampleRate;
        setup.blockSize = blockSize;

        return CvHostedPlugin::loadPreparedOrSay (argument, setup);
    }

    // The product's parameters as its state names them: every attribute but
    // the two header ones, the "...Scaled" twins and the automation slots.
    juce::StringArray getParameterNames (const juce::XmlElement& productState)
    {
        juce::StringArray names;

        for (int i = 0; i < productState.getNumAttributes(); ++i)
        {
            const auto name = productState.getAttributeName (i);

            if (name == "pluginVersion" || name == "presetName" || name.endsWith ("Scaled")
                || name.startsWith ("ModControl"))
                continue;

            names.add (name);
        }

        return names;
    }

    // A rack of one kind, slot i cabled to parameter i; a fired rack has a
    // seventh slot, a square LFO at 2.5 Hz, cabled into every slot's trigger.
    std::unique_ptr<juce::XmlElement> makeRack (const RackKind& kind, const juce::StringArray& targets)
    {
        std::vector<BenchRack::Cable> cables;

        for (int i = 0; i < kind.slots && i < targets.size(); ++i)
            cables.push_back ({ targets[i], i, 0 });

        return BenchRack::make (kind.slots, cables, kind.type != nullptr ? kind.type : "sine", kind.fired);
    }

    bool setRack (CvHostedPlugin& plugin, std::unique_ptr<juce::XmlElement> rack)
    {
        if (rack != nullptr && plugin.setProductRack (*rack, 10000))
            return true;

        std::printf ("the plug-in did not take the rack within 10 s\n");
        return false;
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    bool runProduct (const char* name, const juce::String& bundle, const juce::AudioBuffer<float>& input, int repeats)
    {
        const bool isKestrum = juce::String (name) == "Kestrum";
        std::vector<const RackKind*> kinds;

        for (const auto& kind : rackKinds)
            if (isKestrum || ! kind.kestrumOnly)
                kinds.push_back (&kind);

        std::vector<std::unique_ptr<CvHostedPlugin>> instances;
        std::vector<CvHostedPlugin*> plugins;
        juce::StringArray targets;

        for (const auto* kind : kinds)
        {
            auto plugin = loadPrepared (bundle);

            if (plugin == nullptr)
                return false;

            auto state = plugin->getProductStateXml();

            if (state == nullptr || state->getChildByName ("modulation") == nullptr)
                return false;

            targets = getParameterNames (*state);

            if (kind->slots >= 0 && ! setRack (*plugin, makeRack (*kind, targets)))
                return false;

            plugins.push_back (plugin.get());
            instances.push_back (std::move (plugin));
        }

        std::vector<std::vector<double>> costs (kinds.size());

        for (int run = 0; run < repeats; ++run)
        {
            const auto results = CvPluginBenchmark::run (plugins, input, nullptr);

            for (size_t i = 0; i < kinds.size(); ++i)
                costs[i].push_back (results[i].getCpuPerAudioSecond());
        }

        const auto own = median (costs[0]);
        auto added = [own] (double cost) { return own > 0.0 ? (cost - own) / own : 0.0; };

        std::printf ("%s (six slots into: %s)\n", name, targets.joinIntoString (", ", 0, numSlots).toRawUTF8());
        std::printf ("    %-31s %8.3f ms CPU per second of audio\n", kinds[0]->label, 1000.0 * own);

        for (size_t i = 1; i < kinds.size(); ++i)
            std::printf ("    %-31s %8.3f ms   (+%.3f of the product's own cost%s)\n", kinds[i]->label,
                         1000.0 * median (costs[i]), added (median (costs[i])),
                         kinds[i]->slots == numSlots ? "; target <= 0.5" : "");

        std::printf ("    * with a seventh slot, a square LFO at 2.5 Hz, firing all six\n");
        return true;
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const CvCommandLine commandLine (argc, argv);

    const auto seconds = commandLine.getOption ("--seconds", "20").getDoubleValue();
    const auto repeats = std::max (1, commandLine.getOption ("--repeats", "5").getIntValue());

    std::printf ("stereo, %.0f Hz, %d-sample blocks, %.1f s of noise at -12 dBFS per run, median of %d runs\n\n",
                 sampleRate, blockSize, seconds, repeats);
    const auto input = CvTestSignal::noise (-12.0).generate (2, (int) (seconds * sampleRate), sampleRate);

    const auto product = commandLine.getOption ("--product", {});

    if (product == "kestrum")
        return runProduct ("Kestrum", commandLine.getOption ("--kestrum", CORVANE_KESTRUM_VST3_BUNDLE), input, repeats)
                   ? 0
                   : 1;

    if (product == "pendrel")
        return runProduct ("Pendrel", commandLine.getOption ("--pendrel", CORVANE_PENDREL_VST3_BUNDLE), input, repeats)
                   ? 0
                   : 1;

    // The child's first line repeats the set-up printed above.
    return commandLine.runForEachProduct ({ "kestrum", "pendrel" }, 1) ? 0 : 1;
}
