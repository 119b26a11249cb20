// Kestrum's CPU cost next to LSP Compressor Stereo's: stereo audio at 48 kHz
// in blocks of 512 samples. Figures come from pairs of contestants raced
// block by block in turn, so both see the same machine state, and from
// pairs alone, so neither pays for a crowd of others in the caches. The
// costliest set-up runs once per analysis mode, since what each mode measures
// decides whether the gain moves; the worst mode is the figure that counts.
// Every run races every pair once; prints medians over the runs of CPU time
// per second of audio and of the ratios; asserts nothing.
//
//     kestrum_bench [--seconds <audio seconds per run>] [--repeats <runs>] [--vst3 <bundle>]
//                   [--mode <analysis mode name>]   (only that mode's costliest set-up, for profiling)

#include "bench/BenchHome.h"
#include "tools/hosting/CvCommandLine.h"
#include "tools/hosting/CvCpuClock.h"
#include "tools/hosting/CvHostedPlugin.h"
#include "tools/hosting/CvTestSignal.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const char* const lspCompressorUri = "lv2:http://lsp-plug.in/plugins/lv2/compressor_stereo";
    const char* const analysisModes[] = {
        "Amplitude", "Quietness", "Brightness", "Darkness", "Noisiness", "Tonalness"
    };
    constexpr int numAnalysisModes = 6;

    struct Contestant
    {
        Contestant (const juce::String& name, std::unique_ptr<CvHostedPlugin> hosted,
                    const juce::AudioBuffer<float>* signal)
            : label (name),
              plugin (std::move (hosted)),
              input (signal)
        {
        }

        juce::String label;
        std::unique_ptr<CvHostedPlugin> plugin;
        const juce::AudioBuffer<float>* input = nullptr;
        juce::AudioBuffer<float> block;
        double cpuSeconds = 0.0;
    };

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    std::unique_ptr<CvHostedPlugin> load (const juce::String& argument)
    {
        CvHostedPlugin::ProcessSetup setup;
        setup.sampleRate = sampleRate;
        setup.blockSize = blockSize;

        return CvHostedPlugin::loadPreparedOrSay (argument, setup);
    }

    void setByName (CvHostedPlugin& plugin, const char* name, float normalised)
    {
        const auto index = plugin.findParameter (name);

        if (index < 0)
            std::printf ("no parameter \"%s\"\n", name);
        else
            plugin.setParameter (index, normalised);
    }

    // The limiter (from the options file), the Low-Pass colour half in, the
    // sidechain high-pass, and a threshold and ratio at which the detector of
    // the noise below compresses in Amplitude mode.
    void applyCostliestSetUp (CvHostedPlugin& plugin, int analysisMode)
    {
        setByName (plugin, "Analysis Mode", (float) analysisMode / (float) (numAnalysisModes - 1));
        setByName (plugin, "Color Mode", 2.0f / 6.0f); // Low-Pass
        setByName (plugin, "Color", 0.5f);
        setByName (plugin, "Filter", 0.75f);    // high-pass
        setByName (plugin, "Threshold", 0.75f); // -20 dB
        setByName (plugin, "Ratio", 0.5f);      // 7.2
    }

    // A race of two: every block goes through both in turn. A second of
    // warm-up comes first, untimed: some plug-ins do extra work in their
    // first blocks.
    struct Pair
    {
        Contestant* first;
        Contestant* second;
        std::vector<double> firstCosts, secondCosts; // CPU seconds per second of audio, one per run

        void race (int numSamples)
        {
            const auto warmUpBlocks = (int) (sampleRate / blockSize);
            const auto numBlocks = warmUpBlocks + numSamples / blockSize;

            for (auto* c : { first, second })
            {
                c->block.setSize (c->plugin->getNumBufferChannels(), blockSize);
                c->cpuSeconds = 0.0;
            }

            for (int blockIndex = 0, start = 0; blockIndex < numBlocks; ++blockIndex, start += blockSize)
            {
                for (auto* c : { first, second })
                {
                    c->plugin->fillBlock (c->block, *c->input, nullptr,
                                          start % (c->input->getNumSamples() - blockSize));
                    const auto before = CvCpuClock::getThreadSeconds();
                    c->plugin->processBlock (c->block);
                    const auto after = CvCpuClock::getThreadSeconds();

                    if (blockIndex >= warmUpBlocks)
                        c->cpuSeconds += after - before;
                }
            }

            const auto audioSeconds = (numBlocks - warmUpBlocks) * blockSize / sampleRate;
            firstCosts.push_back (first->cpuSeconds / audioSeconds);
            secondCosts.push_back (second->cpuSeconds / audioSeconds);
        }

        // The median over runs of the run-by-run ratio: both costs of a ratio
        // come from the same race, so they met the same load.
        double getRatio() const
        {
            std::vector<double> ratios;

            for (size_t run = 0; run < firstCosts.size(); ++run)
                if (secondCosts[run] > 0.0)
                    ratios.push_back (firstCosts[run] / secondCosts[run]);

            return median (ratios);
        }
    };

    void printRow (const juce::String& label, const Pair* againstLsp, const Pair& silenceAgainstSignal)
    {
        if (againstLsp != nullptr)
            std::printf ("  %-30s %8.3f ms  %6.3f x LSP (%.3f ms)", label.toRawUTF8(),
                         1000.0 * median (againstLsp->firstCosts), againstLsp->getRatio(),
                         1000.0 * median (againstLsp->secondCosts));
        else
            std::printf ("  %-30s %8.3f ms", label.toRawUTF8(), 1000.0 * median (silenceAgainstSignal.secondCosts));

        std::printf ("   silence %5.3f x signal\n", silenceAgainstSignal.getRatio());
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const CvCommandLine commandLine (argc, argv);
    const auto seconds = juce::jmax (0.2, commandLine.getOption ("--seconds", "10").getDoubleValue());
    const auto repeats = juce::jmax (1, commandLine.getOption ("--repeats", "3").getIntValue());
    const auto onlyMode = commandLine.getOption ("--mode");
    const auto bundle = commandLine.getOption ("--vst3", juce::File (CORVANE_KESTRUM_VST3_BINARY)
                                                             .getParentDirectory()
                                                             .getParentDirectory()
                                                             .getParentDirectory()
                                                             .getFullPathName());

    const auto home = BenchHome::useOwnHome ("kestrum-bench-home");

    const auto numSamples = (int) (seconds * sampleRate);
    const auto signal = CvTestSignal::noise (-12.0, 1).generate (2, numSamples + blockSize, sampleRate);
    const auto silence = CvTestSignal::silence().generate (2, numSamples + blockSize, sampleRate);

    std::vector<std::unique_ptr<Contestant>> owned;
    auto add = [&owned] (const juce::String& name, const juce::String& argument, const juce::AudioBuffer<float>& input)
    {
        owned.push_back (std::make_unique<Contestant> (name, load (argument), &input));
        return owned.back()->plugin != nullptr ? owned.back().get() : nullptr;
    };

    BenchHome::setKestrumLimiter (false);
    auto* defaults = add ("defaults", bundle, signal);
    auto* defaultsSilent = add ("defaults, silence", bundle, silence);

    BenchHome::setKestrumLimiter (true);
    struct ModeContestants
    {
        int mode;
        Contestant* signal;
        Contestant* silent;
    };
    std::vector<ModeContestants> costliest;

    for (int mode = 0; mode < numAnalysisModes; ++mode)
    {
        if (onlyMode.isNotEmpty() && ! onlyMode.equalsIgnoreCase (analysisModes[mode]))
            continue;

        ModeContestants m { mode, add (analysisModes[mode], bundle, signal),
                            add (juce::String (analysisModes[mode]) + ", silence", bundle, silence) };

        if (m.signal == nullptr || m.silent == nullptr)
            return 1;

        applyCostliestSetUp (*m.signal->plugin, mode);
        applyCostliestSetUp (*m.silent->plugin, mode);
        costliest.push_back (m);
    }

    auto* lsp = add ("LSP Compressor Stereo, defaults", lspCompressorUri, signal);

    if (defaults == nullptr || defaultsSilent == nullptr || costliest.empty())
        return 1;

    // Per mode (and for the defaults): the set-up against LSP, and the set-up
    // on silence against itself on signal.
    struct Row
    {
        juce::String label;
        Pair* againstLsp;
        Pair* silenceAgainstSignal;
    };

    std::vector<std::unique_ptr<Pair>> pairs;
    std::vector<Row> rows;
    auto addRow = [&] (const juce::String& label, Contestant* withSignal, Contestant* withSilence)
    {
        Row row { label, nullptr, nullptr };

        if (lsp != nullptr)
        {
            pairs.push_back (std::make_unique<Pair> (Pair { withSignal, lsp, {}, {} }));
            row.againstLsp = pairs.back().get();
        }

        pairs.push_back (std::make_unique<Pair> (Pair { withSilence, withSignal, {}, {} }));
        row.silenceAgainstSignal = pairs.back().get();
        rows.push_back (row);
    };

    addRow ("Kestrum, defaults", defaults, defaultsSilent);

    for (const auto& m : costliest)
        addRow (analysisModes[m.mode], m.signal, m.silent);

    std::printf ("stereo noise at -12 dBFS and silence, %.0f Hz, blocks of %d; every run races each pair of\n"
                 "contestants for %.1f s, block by block in turn; medians of %d runs\n",
                 sampleRate, blockSize, seconds, repeats);

    for (int run = 0; run < repeats; ++run)
        for (auto& pair : pairs)
            pair->race (numSamples);

    std::printf ("\nCPU time per second of audio on signal");

    if (lsp != nullptr)
        std::printf (", ratio to LSP Compressor Stereo at its defaults (LSP's own time in that race)");

    std::printf (",\ncost on silence against signal\n");

    if (lsp == nullptr)
        std::printf ("  (LSP Compressor Stereo is not installed, Debian package lsp-plugins-lv2: Kestrum alone)\n");

    printRow (rows.front().label, rows.front().againstLsp, *rows.front().silenceAgainstSignal);
    std::printf ("Kestrum's costliest set-up (limiter, Low-Pass colour 0.5, sidechain high-pass, threshold -20 dB,\n"
                 "ratio 7.2), per analysis mode:\n");

    const Row* worst = nullptr;
    auto costOf = [] (const Row& row)
    { return row.againstLsp != nullptr ? row.againstLsp->getRatio() : median (row.silenceAgainstSignal->secondCosts); };

    for (size_t i = 1; i < rows.size(); ++i)
    {
        printRow (rows[i].label, rows[i].againstLsp, *rows[i].silenceAgainstSignal);

        if (worst == nullptr || costOf (rows[i]) > costOf (*worst))
            worst = &rows[i];
    }

    if (lsp != nullptr)
        std::printf ("Worst analysis mode: %s, %.3f x LSP's defaults\n", worst->label.toRawUTF8(), costOf (*worst));
    else
        std::printf ("Worst analysis mode: %s\n", worst->label.toRawUTF8());

    owned.clear();
    home.deleteRecursively();
    return 0;
}
