// Two builds of one product raced against each other: both bundles are
// loaded into this process with the same settings and every block goes
// through each in turn, the order rotating from block to block, together with
// a second instance of the first build as a control. Prints the median over
// runs of the second build's cost against the first's, and the control's,
// whose distance from 1 shows what the machine's noise alone does. Meant for
// telling what an optimisation earns: build once with it and once without,
// and race the two. Asserts nothing.
//
//     ab_bench [--a <bundle>] [--b <bundle>] [--seconds <audio seconds per run>] [--repeats <runs>]
//              [--set "<parameter name>=<normalised value>" ...] [--limiter] [--six-lfos]
//              [--six <type>] [--fired] [--block <samples>] [--silence]
//
// The first build defaults to the Kestrum built with this tree, the second to
// the first.
// --limiter turns on Kestrum's output limiter (a global option, read when an
// instance is created); --six-lfos gives every instance six sine LFOs, each
// cabled to one of the product's parameters; --six <type> six slots of another
// type ("inputFollower", "step", "adsrmod", "lightpad"...) the same way, and
// --fired adds a seventh slot, a square LFO at 2.5 Hz, cabled into each of the
// six slots' triggers (fired ADSRs). --block sets the block size (512), and
// --silence feeds digital silence instead of noise.

#include "bench/BenchHome.h"
#include "bench/modulation/BenchRack.h"
#include "tools/hosting/CvCommandLine.h"
#include "tools/hosting/CvCpuClock.h"
#include "tools/hosting/CvHostedPlugin.h"
#include "tools/hosting/CvTestSignal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr double sampleRate = 48000.0;

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    // A rack of six slots of a type, slot i cabled to the product's parameter
    // i as its state names them; fired: a seventh slot, a square LFO, cabled
    // into every slot's trigger.
    bool setSixSlots (CvHostedPlugin& plugin, const juce::String& type, bool fired)
    {
        auto state = plugin.getProductStateXml();

        if (state == nullptr)
            return false;

        std::vector<BenchRack::Cable> cables;

        for (int i = 0; i < state->getNumAttributes() && cables.size() < 6; ++i)
        {
            const auto name = state->getAttributeName (i);

            if (! (name == "pluginVersion" || name == "presetName" || name.endsWith ("Scaled")
                   || name.startsWith ("ModControl")))
                cables.push_back ({ name, (int) cables.size(), 0 });
        }

        if (auto* old = state->getChildByName ("modulation"))
            state->removeChildElement (old, true);

        state->addChildElement (BenchRack::make (6, cables, type, fired).release());
        const auto applied = plugin.setStateXml (*state);

        // The rack is rebuilt by a message to the message thread.
        CvHostedPlugin::pumpMessages (200);
        return applied;
    }

    bool applySettings (CvHostedPlugin& plugin, const juce::StringArray& arguments)
    {
        for (int i = 0; i + 1 < arguments.size(); ++i)
        {
            if (arguments[i] != "--set")
                continue;

            const auto name = arguments[i + 1].upToFirstOccurrenceOf ("=", false, false);
            const auto value = arguments[i + 1].fromFirstOccurrenceOf ("=", false, false).getFloatValue();
            const auto index = plugin.findParameter (name);

            if (index < 0 || ! plugin.setParameter (index, value))
            {
                std::printf ("no parameter \"%s\" in %s\n", name.toRawUTF8(), plugin.getDescription().name.toRawUTF8());
                return false;
            }
        }

        return true;
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const CvCommandLine commandLine (argc, argv);
    const auto& arguments = commandLine.getArguments();
    const auto seconds = juce::jmax (0.2, commandLine.getOption ("--seconds", "10").getDoubleValue());
    const auto repeats = juce::jmax (1, commandLine.getOption ("--repeats", "5").getIntValue());
    const auto bundleA = commandLine.getOption ("--a", CORVANE_KESTRUM_VST3_BUNDLE);
    const auto bundleB = commandLine.getOption ("--b", bundleA);
    const auto blockSize = juce::jlimit (1, 8192, commandLine.getOption ("--block", "512").getIntValue());

    const auto home = BenchHome::useOwnHome ("ab-bench-home");

    BenchHome::setKestrumLimiter (arguments.contains ("--limiter"));

    CvHostedPlugin::ProcessSetup setup;
    setup.sampleRate = sampleRate;
    setup.blockSize = blockSize;

    // The first build, the second, and the first again as the control.
    std::vector<std::unique_ptr<CvHostedPlugin>> plugins;

    for (const auto& bundle : { bundleA, bundleB, bundleA })
    {
        plugins.push_back (CvHostedPlugin::loadPreparedOrSay (bundle, setup));

        if (plugins.back() == nullptr || ! applySettings (*plugins.back(), arguments))
            return 1;

        const auto sixType =
            arguments.contains ("--six-lfos") ? juce::String ("sine") : commandLine.getOption ("--six", {});

        if (sixType.isNotEmpty() && ! setSixSlots (*plugins.back(), sixType, arguments.contains ("--fired")))
            return 1;
    }

    const auto numSamples = (int) (seconds * sampleRate);
    const auto input = arguments.contains ("--silence")
                           ? CvTestSignal::silence().generate (2, numSamples + blockSize, sampleRate)
                           : CvTestSignal::noise (-12.0, 1).generate (2, numSamples + blockSize, sampleRate);
    std::vector<juce::AudioBuffer<float>> blocks;

    for (auto& plugin : plugins)
        blocks.emplace_back (plugin->getNumBufferChannels(), blockSize);

    std::vector<double> costsA, ratiosBA, ratiosControl;
    const auto numBlocks = numSamples / blockSize;

    // One untimed run first: a delay line's pages are only faulted in as it
    // is first written, which would be charged to the first timed run.
    for (int run = -1; run < repeats; ++run)
    {
        double cpuSeconds[3] = {};

        for (int blockIndex = 0; blockIndex < numBlocks; ++blockIndex)
        {
            for (int turn = 0; turn < 3; ++turn)
            {
                const auto c = (size_t) ((blockIndex + turn) % 3);
                plugins[c]->fillBlock (blocks[c], input, nullptr, blockIndex * blockSize);
                const auto before = CvCpuClock::getThreadSeconds();
                plugins[c]->processBlock (blocks[c]);
                cpuSeconds[c] += CvCpuClock::getThreadSeconds() - before;
            }
        }

        if (run < 0 || cpuSeconds[0] <= 0.0)
            continue;

        const auto audioSeconds = numBlocks * blockSize / sampleRate;
        const auto costA = (cpuSeconds[0] + cpuSeconds[2]) / 2.0;
        costsA.push_back (costA / audioSeconds);
        ratiosBA.push_back (cpuSeconds[1] / costA);
        ratiosControl.push_back (cpuSeconds[2] / cpuSeconds[0]);
    }

    const auto range = std::minmax_element (ratiosBA.begin(), ratiosBA.end());
    std::printf ("first build %.3f ms CPU per second of audio; second / first %.3f (runs %.3f .. %.3f); "
                 "control %.3f; median of %d runs of %.1f s\n",
                 1000.0 * median (costsA), median (ratiosBA), *range.first, *range.second, median (ratiosControl),
                 (int) ratiosBA.size(), seconds);

    plugins.clear();
    home.deleteRecursively();
    return 0;
}
