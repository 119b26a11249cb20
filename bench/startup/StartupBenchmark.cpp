// Both products in one process, as a host holds them: the resident memory
// each instance adds, and what their first seconds of audio cost against the
// seconds after.
//
//     startup_bench [--rate HZ] [--seconds S] [--repeats N] [--instances N]
//                   [--only memory|early] [--product Kestrum|Pendrel]
//                   [--kestrum <bundle>] [--pendrel <bundle>]
//
// Memory: for each product in turn (or only the one named), its first
// instance (with its module) and then N further ones at the rate and at
// 192 kHz, each loaded, prepared and played for half a second; the growth of
// the process's resident set (for further instances, the median growth). The
// first product's module and instances stay loaded while the second is
// measured: for figures of one product alone, name it.
//
// Early audio: Kestrum at its longest lookahead (100 ms), Pendrel at its
// longest free delay (10 s) at 90 % feedback, fed noise in blocks of 512 on
// an audio thread of their own, in both load orders, fresh instances for each
// run. For each product, the CPU time of its processBlock per second of audio
// over the first 0.5 s, over the first 10 s (both without the first block, in
// which a host's first call touches its own things) and over S seconds from
// 11 s on (by then every line has been written through once), and the minor
// page faults taken inside its processBlock after the first block. Medians of
// N runs.

#include "tools/hosting/CvCommandLine.h"
#include "tools/hosting/CvCpuClock.h"
#include "tools/hosting/CvHostedPlugin.h"
#include "tools/hosting/CvMemoryCounters.h"
#include "tools/hosting/CvTestSignal.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace
{
    constexpr int blockSize = 512;

    struct Product
    {
        const char* name;
        juce::String bundle;
        bool isKestrum;
    };

    std::unique_ptr<CvHostedPlugin> loadSetUpAndPrepare (const Product& product, double rate)
    {
        juce::String error;
        auto plugin = CvHostedPlugin::load (product.bundle, error, rate, blockSize);

        if (plugin == nullptr)
        {
            std::printf ("%s did not load: %s\n", product.name, error.toRawUTF8());
            return {};
        }

        if (product.isKestrum)
        {
            // The lookahead is no host parameter: a project sets it through the state.
            if (auto state = plugin->getProductStateXml())
            {
                state->setAttribute ("Lookahead", 1.0);
                plugin->setStateXml (*state);
                CvHostedPlugin::pumpMessages (20);
            }
        }
        else
        {
            for (const auto& [name, value] :
                 { std::pair { "Tempo Sync", 0.0f }, std::pair { "Delay Time", 1.0f }, std::pair { "Feedback", 0.9f } })
                plugin->setParameter (plugin->findParameter (name), value);
        }

        CvHostedPlugin::ProcessSetup setup;
        setup.sampleRate = rate;
        setup.blockSize = blockSize;

        if (! plugin->prepare (setup))
        {
            std::printf ("%s refused its own layout\n", product.name);
            return {};
        }

        return plugin;
    }

    void play (CvHostedPlugin& plugin, double seconds)
    {
        const auto rate = plugin.getSetup().sampleRate;
        plugin.render (CvTestSignal::noise (-12.0).generate (2, (int) (seconds * rate), rate));
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    bool measureMemory (const Product& product, double rate, int furtherInstances)
    {
        std::vector<std::unique_ptr<CvHostedPlugin>> instances;
        auto before = CvMemoryCounters::getResidentBytes();

        auto addInstance = [&] (double instanceRate)
        {
            auto plugin = loadSetUpAndPrepare (product, instanceRate);

            if (plugin == nullptr)
                return false;

            play (*plugin, 0.5);
            instances.push_back (std::move (plugin));
            return true;
        };

        if (! addInstance (rate))
            return false;

        std::printf ("%-8s first instance with its module: %5.1f MiB\n", product.name,
                     (CvMemoryCounters::getResidentBytes() - before) / 1048576.0);

        for (const auto instanceRate : { rate, 192000.0 })
        {
            std::vector<double> growth;

            for (int i = 0; i < furtherInstances; ++i)
            {
                before = CvMemoryCounters::getResidentBytes();

                if (! addInstance (instanceRate))
                    return false;

                growth.push_back ((CvMemoryCounters::getResidentBytes() - before) / 1048576.0);
            }

            // The median: an instance that happens to reuse memory the heap
            // already holds grows the process by less than it takes.
            std::printf ("%-8s each further instance at %6.0f Hz: %5.2f MiB (median of %d)\n", product.name,
                         instanceRate, median (growth), furtherInstances);
        }

        return true;
    }

    struct EarlyCost
    {
        double firstHalfSecond = 0.0, firstTenSeconds = 0.0, later = 0.0; // CPU seconds per second of audio
        long faults = 0;
    };

    // One run of both products in a chain, the first loaded and prepared first.
    bool runEarlyAudio (const Product& first, const Product& second, double rate, double laterSeconds,
                        EarlyCost (&costs)[2])
    {
        std::unique_ptr<CvHostedPlugin> plugins[2];

        for (int p = 0; p < 2; ++p)
            if ((plugins[p] = loadSetUpAndPrepare (p == 0 ? first : second, rate)) == nullptr)
                return false;

        const auto noise = CvTestSignal::noise (-12.0).generate (2, (int) rate, rate);
        juce::AudioBuffer<float> blocks[2];

        for (int p = 0; p < 2; ++p)
            blocks[p].setSize (plugins[p]->getNumBufferChannels(), blockSize);

        const auto blockSeconds = blockSize / rate;
        const auto laterStart = (int) (11.0 / blockSeconds);
        const auto numBlocks = laterStart + (int) (laterSeconds / blockSeconds);
        double cpu[2][3] {}, audio[3] {};

        // A thread of its own, started once both are loaded, as a host's audio
        // thread: this one's stack may have been left copy-on-write by the
        // child processes the loading started.
        std::thread audioThread (
            [&]
            {
                int position = 0;

                for (int b = 0; b < numBlocks; ++b)
                {
                    const auto t = b * blockSeconds;
                    const auto counted = b > 0;
                    const bool windows[3] { counted && t < 0.5, counted && t < 10.0, b >= laterStart };

                    for (int w = 0; w < 3; ++w)
                        audio[w] += windows[w] ? blockSeconds : 0.0;

                    for (int p = 0; p < 2; ++p)
                    {
                        plugins[p]->fillBlock (blocks[p], noise, &noise, position);

                        const auto faultsBefore = CvMemoryCounters::getThreadMinorFaults();
                        const auto before = CvCpuClock::getThreadSeconds();
                        plugins[p]->processBlock (blocks[p]);
                        const auto spent = CvCpuClock::getThreadSeconds() - before;

                        if (b > 0)
                            costs[p].faults += CvMemoryCounters::getThreadMinorFaults() - faultsBefore;

                        for (int w = 0; w < 3; ++w)
                            cpu[p][w] += windows[w] ? spent : 0.0;
                    }

                    position = (position + blockSize) % (noise.getNumSamples() - blockSize);
                }
            });

        audioThread.join();

        for (int p = 0; p < 2; ++p)
        {
            costs[p].firstHalfSecond = cpu[p][0] / audio[0];
            costs[p].firstTenSeconds = cpu[p][1] / audio[1];
            costs[p].later = cpu[p][2] / audio[2];
        }

        return true;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const CvCommandLine commandLine (argc, argv);
    const auto rate = commandLine.getOption ("--rate", "48000").getDoubleValue();
    const auto laterSeconds = std::max (1.0, commandLine.getOption ("--seconds", "10").getDoubleValue());
    const auto repeats = std::max (1, commandLine.getOption ("--repeats", "5").getIntValue());
    const auto furtherInstances = std::max (1, commandLine.getOption ("--instances", "3").getIntValue());

    const Product kestrum { "Kestrum", commandLine.getOption ("--kestrum", CORVANE_KESTRUM_VST3_BUNDLE), true };
    const Product pendrel { "Pendrel", commandLine.getOption ("--pendrel", CORVANE_PENDREL_VST3_BUNDLE), false };

    const auto only = commandLine.getOption ("--only");
    const auto productName = commandLine.getOption ("--product");

    if (only != "early")
    {
        std::printf ("Resident memory, loaded, prepared and played for 0.5 s\n");

        for (const auto* product : { &kestrum, &pendrel })
            if (productName.isEmpty() || productName.equalsIgnoreCase (product->name))
                if (! measureMemory (*product, rate, furtherInstances))
                    return 1;
    }

    if (only == "memory")
        return 0;

    std::printf ("\nEarly audio at %.0f Hz: ms of CPU per second of audio (medians of %d runs), minor page faults\n"
                 "in processBlock after the first block (largest of the runs)\n",
                 rate, repeats);

    for (const auto& [first, second] : { std::pair { &pendrel, &kestrum }, std::pair { &kestrum, &pendrel } })
    {
        std::vector<double> halfSecond[2], tenSeconds[2], later[2];
        long faults[2] {};

        for (int run = 0; run < repeats; ++run)
        {
            EarlyCost costs[2];

            if (! runEarlyAudio (*first, *second, rate, laterSeconds, costs))
                return 1;

            for (int p = 0; p < 2; ++p)
            {
                halfSecond[p].push_back (costs[p].firstHalfSecond);
                tenSeconds[p].push_back (costs[p].firstTenSeconds);
                later[p].push_back (costs[p].later);
                faults[p] = std::max (faults[p], costs[p].faults);
            }
        }

        std::printf ("%s loaded first, then %s:\n", first->name, second->name);

        for (int p = 0; p < 2; ++p)
        {
            const auto steady = median (later[p]);
            std::printf ("    %-8s first 0.5 s %6.2f (%4.2f x)   first 10 s %6.2f (%4.2f x)   from 11 s %6.2f   "
                         "faults %ld\n",
                         (p == 0 ? first : second)->name, 1000.0 * median (halfSecond[p]),
                         median (halfSecond[p]) / steady, 1000.0 * median (tenSeconds[p]),
                         median (tenSeconds[p]) / steady, 1000.0 * steady, faults[p]);
        }
    }

    return 0;
}
