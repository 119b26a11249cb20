// Both products against the open peers, as one table: each row races one of
// our plug-ins and a peer (LV2, Debian packages) block by block in one
// process pinned to one core, stereo noise at -12 dBFS, the order of the two
// turning from block to block. A row's figure is the median over runs of the
// run's cost ratio (ours / peer), so both costs of a ratio met the same load.
// The silence rows race a product on digital silence against itself on noise
// (its tails ended in the untimed warm-up). Prints the load average before and
// after; asserts nothing.
//
//     peers_bench [--seconds <audio seconds per run>] [--repeats <runs>] [--only <text in a row's name>]
//                 [--kestrum <bundle>] [--pendrel <bundle>] [--core <cpu>]

#include "bench/BenchHome.h"
#include "tools/hosting/CvCommandLine.h"
#include "tools/hosting/CvCpuClock.h"
#include "tools/hosting/CvHostedPlugin.h"
#include "tools/hosting/CvTestSignal.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sched.h>

namespace
{
    const char* const lspCompressor = "lv2:http://lsp-plug.in/plugins/lv2/compressor_stereo";
    const char* const zamCompX2 = "lv2:urn:zamaudio:ZamCompX2";
    const char* const x42Darc = "lv2:http://gareus.org/oss/lv2/darc#stereo";
    const char* const calfVintageDelay = "lv2:http://calf.sourceforge.net/plugins/VintageDelay";
    const char* const lspArtisticDelay = "lv2:http://lsp-plug.in/plugins/lv2/art_delay_stereo";
    const char* const analysisModes[] = {
        "Amplitude", "Quietness", "Brightness", "Darkness", "Noisiness", "Tonalness"
    };

    // Every run loops over this much signal; long enough that the spectral
    // modes and the delays never see a repeat they could settle into.
    constexpr double signalSeconds = 4.0;

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    juce::String loadAverage()
    {
        std::ifstream file ("/proc/loadavg");
        std::string one, five, fifteen;
        file >> one >> five >> fifteen;
        return juce::String (one) + " " + five + " " + fifteen;
    }

    struct Setup
    {
        double rate = 48000.0;
        int block = 512;

        bool operator<(const Setup& other) const
        {
            return rate != other.rate ? rate < other.rate : block < other.block;
        }
    };

    std::unique_ptr<CvHostedPlugin> load (const juce::String& argument, Setup setup)
    {
        CvHostedPlugin::ProcessSetup processSetup;
        processSetup.sampleRate = setup.rate;
        processSetup.blockSize = setup.block;

        // Each in its own default layout, as a host first loads it (Kestrum's
        // sidechain bus then hears silence).
        return CvHostedPlugin::loadPreparedOrSay (argument, processSetup);
    }

    void setByName (CvHostedPlugin& plugin, const char* name, float normalised)
    {
        const auto index = plugin.findParameter (name);

        if (index < 0)
            std::printf ("no parameter \"%s\" in %s\n", name, plugin.getDescription().name.toRawUTF8());
        else
            plugin.setParameter (index, normalised);
    }

    // The limiter (from the options file), the Low-Pass colour half in, the
    // sidechain high-pass, and a threshold and ratio at which the noise
    // compresses in Amplitude mode.
    void applyCostliestSetUp (CvHostedPlugin& plugin, int analysisMode)
    {
        setByName (plugin, "Analysis Mode", (float) analysisMode / 5.0f);
        setByName (plugin, "Color Mode", 2.0f / 6.0f); // Low-Pass
        setByName (plugin, "Color", 0.5f);
        setByName (plugin, "Filter", 0.75f);    // high-pass
        setByName (plugin, "Threshold", 0.75f); // -20 dB
        setByName (plugin, "Ratio", 0.5f);      // 7.2
    }

    struct Contestant
    {
        std::unique_ptr<CvHostedPlugin> plugin;
        const juce::AudioBuffer<float>* input = nullptr;
        juce::AudioBuffer<float> block;
        double cpuSeconds = 0.0;
    };

    // One race: a second of warm-up, untimed (some plug-ins do extra work in
    // their first blocks, and the silent contestants' tails end there), then
    // the timed stretch. Returns first / second.
    double race (Contestant& first, Contestant& second, Setup setup, double seconds)
    {
        const auto warmUpBlocks = (int) (setup.rate / setup.block) + 1;
        const auto numBlocks = warmUpBlocks + (int) (seconds * setup.rate / setup.block);
        Contestant* order[] = { &first, &second };

        for (auto* c : order)
        {
            c->block.setSize (c->plugin->getNumBufferChannels(), setup.block);
            c->cpuSeconds = 0.0;
        }

        for (int blockIndex = 0; blockIndex < numBlocks; ++blockIndex)
        {
            const auto start =
                (int) (((int64_t) blockIndex * setup.block) % (order[0]->input->getNumSamples() - setup.block));

            for (int turn = 0; turn < 2; ++turn)
            {
                auto& c = *order[(blockIndex + turn) % 2];
                c.plugin->fillBlock (c.block, *c.input, nullptr, start);
                const auto before = CvCpuClock::getThreadSeconds();
                c.plugin->processBlock (c.block);
                const auto after = CvCpuClock::getThreadSeconds();

                if (blockIndex >= warmUpBlocks)
                    c.cpuSeconds += after - before;
            }
        }

        const auto audioSeconds = (double) (numBlocks - warmUpBlocks) * setup.block / setup.rate;
        first.cpuSeconds /= audioSeconds;
        second.cpuSeconds /= audioSeconds;
        return second.cpuSeconds > 0.0 ? first.cpuSeconds / second.cpuSeconds : 0.0;
    }

    using Loader = std::function<std::unique_ptr<CvHostedPlugin> (Setup)>;

    struct Row
    {
        Row (juce::String g, juce::String n, juce::String t, Loader o, Loader p)
            : group (std::move (g)),
              name (std::move (n)),
              target (std::move (t)),
              ours (std::move (o)),
              other (std::move (p))
        {
        }

        juce::String group, name, target;
        Loader ours, other;
        bool otherOnSilence = false, oursOnSilence = false;
        Setup setup;
        double limit = 1.0;
        std::vector<double> ratios, ourCosts, otherCosts;
    };
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const CvCommandLine commandLine (argc, argv);
    const auto seconds = juce::jmax (0.1, commandLine.getOption ("--seconds", "20").getDoubleValue());
    const auto repeats = juce::jmax (1, commandLine.getOption ("--repeats", "3").getIntValue());
    const auto only = commandLine.getOption ("--only");
    const auto kestrumBundle = commandLine.getOption ("--kestrum", CORVANE_KESTRUM_VST3_BUNDLE);
    const auto pendrelBundle = commandLine.getOption ("--pendrel", CORVANE_PENDREL_VST3_BUNDLE);

    // One core, the one this process started on unless told otherwise: the
    // contestants then share its caches and its load.
    const auto core = commandLine.getOption ("--core", juce::String (sched_getcpu())).getIntValue();
    cpu_set_t cpus;
    CPU_ZERO (&cpus);
    CPU_SET ((size_t) core, &cpus);

    if (sched_setaffinity (0, sizeof (cpus), &cpus) != 0)
        std::printf ("could not pin to core %d; running unpinned\n", core);

    const auto home = BenchHome::useOwnHome ("peers-bench-home");

    auto kestrum = [&] (bool limiter, int costliestMode)
    {
        return [&, limiter, costliestMode] (Setup setup)
        {
            BenchHome::setKestrumLimiter (limiter);
            auto plugin = load (kestrumBundle, setup);

            if (plugin != nullptr && costliestMode >= 0)
                applyCostliestSetUp (*plugin, costliestMode);

            return plugin;
        };
    };
    auto pendrel = [&] (Setup setup) { return load (pendrelBundle, setup); };
    auto peer = [] (const char* uri) { return [uri] (Setup setup) { return load (uri, setup); }; };

    std::vector<Row> rows;
    auto add = [&] (Row row)
    {
        if (only.isEmpty() || (row.group + " " + row.name).containsIgnoreCase (only))
            rows.push_back (std::move (row));
    };

    add (Row ("Kestrum", "defaults vs LSP Compressor Stereo", "<= 1.0", kestrum (false, -1), peer (lspCompressor)));
    add (Row ("Kestrum", "defaults vs ZamCompX2", "<= 1.0", kestrum (false, -1), peer (zamCompX2)));
    add (Row ("Kestrum", "defaults vs x42 darc", "<= 1.0", kestrum (false, -1), peer (x42Darc)));

    for (int mode = 0; mode < 6; ++mode)
    {
        Row row ("Kestrum", juce::String ("costliest, ") + analysisModes[mode] + " vs LSP Compressor defaults",
                 "<= 2.0 (worst mode)", kestrum (true, mode), peer (lspCompressor));
        row.limit = 2.0;
        add (std::move (row));
    }

    add (Row ("Pendrel", "defaults vs Calf Vintage Delay", "<= 1.0", pendrel, peer (calfVintageDelay)));
    add (Row ("Pendrel", "defaults vs LSP Artistic Delay", "<= 1.0", pendrel, peer (lspArtisticDelay)));

    for (const int block : { 32, 64, 128, 256, 512, 1024 })
        for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            if (block != 32 && block != 1024 && rate != 48000.0)
                continue;

            Row row ("Pendrel",
                     "vs Calf Vintage Delay, " + juce::String (block) + " samples at " + juce::String (rate / 1000.0, 1)
                         + " kHz",
                     "<= 1.0", pendrel, peer (calfVintageDelay));
            row.setup = { rate, block };
            add (std::move (row));
        }

    // Kestrum's fixed cost per block, beside the leanest peer's.
    {
        Row row ("Kestrum", "defaults vs x42 darc, 32 samples", "(for information)", kestrum (false, -1),
                 peer (x42Darc));
        row.setup.block = 32;
        row.limit = 1.0e9;
        add (std::move (row));
    }

    // Silence against signal: a product on silence, its own cost on noise.
    {
        Row row ("Kestrum", "defaults on silence vs on noise", "<= 0.5", kestrum (false, -1), kestrum (false, -1));
        row.oursOnSilence = true;
        row.limit = 0.5;
        add (std::move (row));
    }
    {
        Row row ("Pendrel", "defaults on silence vs on noise", "<= 0.5", pendrel, pendrel);
        row.oursOnSilence = true;
        row.limit = 0.5;
        add (std::move (row));
    }
    {
        Row row ("Kestrum", "costliest, Noisiness, on silence vs on noise", "(for information)", kestrum (true, 4),
                 kestrum (true, 4));
        row.oursOnSilence = true;
        row.limit = 1.0e9;
        add (std::move (row));
    }

    std::map<Setup, std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>>> signals;

    auto signalFor = [&] (Setup setup, bool silent) -> const juce::AudioBuffer<float>&
    {
        auto& pair = signals[setup];

        if (pair.first.getNumSamples() == 0)
        {
            const auto numSamples = (int) (signalSeconds * setup.rate);
            pair.first = CvTestSignal::noise (-12.0, 1).generate (2, numSamples, setup.rate);
            pair.second = CvTestSignal::silence().generate (2, numSamples, setup.rate);
        }

        return silent ? pair.second : pair.first;
    };

    std::printf ("load average %s; pinned to core %d; %d runs of %.1f s of audio per row, stereo noise at -12 dBFS\n",
                 loadAverage().toRawUTF8(), core, repeats, seconds);

    // The runs take turns over the rows, so a burst of load spreads over all
    // of them instead of spoiling one.
    std::vector<std::pair<std::unique_ptr<Contestant>, std::unique_ptr<Contestant>>> contestants;

    for (auto& row : rows)
    {
        auto first = std::make_unique<Contestant>();
        auto second = std::make_unique<Contestant>();
        first->plugin = row.ours (row.setup);
        second->plugin = row.other (row.setup);

        if (first->plugin == nullptr || second->plugin == nullptr)
            return 1;

        first->input = &signalFor (row.setup, row.oursOnSilence);
        second->input = &signalFor (row.setup, row.otherOnSilence);
        contestants.emplace_back (std::move (first), std::move (second));
    }

    for (int run = 0; run < repeats; ++run)
        for (size_t i = 0; i < rows.size(); ++i)
        {
            auto& [first, second] = contestants[i];
            rows[i].ratios.push_back (race (*first, *second, rows[i].setup, seconds));
            rows[i].ourCosts.push_back (first->cpuSeconds);
            rows[i].otherCosts.push_back (second->cpuSeconds);
        }

    std::printf ("\n| %-8s | %-56s | %9s | %9s | %6s | %-20s |\n", "product", "set-up", "ours ms/s", "other ms/s",
                 "ratio", "target");
    std::printf ("|----------|----------------------------------------------------------|-----------|-----------|"
                 "--------|----------------------|\n");

    double worstCostliest = 0.0;
    juce::String worstMode;
    int missed = 0;

    for (auto& row : rows)
    {
        const auto ratio = median (row.ratios);
        const auto met = ratio <= row.limit;
        std::printf ("| %-8s | %-56s | %9.3f | %9.3f | %6.3f | %-14s %5s |\n", row.group.toRawUTF8(),
                     row.name.toRawUTF8(), 1000.0 * median (row.ourCosts), 1000.0 * median (row.otherCosts), ratio,
                     row.target.toRawUTF8(), row.limit > 1.0e8 ? "" : (met ? "met" : "MISS"));

        if (row.name.startsWith ("costliest") && ! row.oursOnSilence)
        {
            if (ratio > worstCostliest)
            {
                worstCostliest = ratio;
                worstMode = row.name;
            }
        }
        else if (row.limit < 1.0e8 && ! met)
            ++missed;
    }

    if (worstCostliest > 0.0)
    {
        std::printf ("\nworst costliest mode: %s, %.3f x LSP (target <= 2.0: %s)\n", worstMode.toRawUTF8(),
                     worstCostliest, worstCostliest <= 2.0 ? "met" : "MISS");

        if (worstCostliest > 2.0)
            ++missed;
    }

    std::printf ("targets missed: %d; load average %s\n", missed, loadAverage().toRawUTF8());
    contestants.clear();
    home.deleteRecursively();
    return 0;
}
