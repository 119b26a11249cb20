// Kestrum's CPU cost next to LSP Compressor Stereo's: stereo audio at 48 kHz
// in blocks of 512 samples, every block going through each contestant in
// turn, so both see the same machine state. Prints CPU seconds per second of
// audio and the ratios; asserts nothing.
//
//     kestrum_bench [--seconds S] [--vst3 <bundle>]

#include "framework/processor/CvOptionsFileLocation.h"
#include "tools/hosting/CvCpuClock.h"
#include "tools/hosting/CvHostedPlugin.h"
#include "tools/hosting/CvTestSignal.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const char* const lspCompressorUri = "lv2:http://lsp-plug.in/plugins/lv2/compressor_stereo";

    struct Contestant
    {
        Contestant (const juce::String& name, std::unique_ptr<CvHostedPlugin> hosted,
                    const juce::AudioBuffer<float>* signal)
            : label (name), plugin (std::move (hosted)), input (signal)
        {
        }

        juce::String label;
        std::unique_ptr<CvHostedPlugin> plugin;
        const juce::AudioBuffer<float>* input = nullptr;
        juce::AudioBuffer<float> block;
        double cpuSeconds = 0.0;

        double getCpuPerAudioSecond (double audioSeconds) const
        {
            return audioSeconds > 0.0 ? cpuSeconds / audioSeconds : 0.0;
        }
    };

    // The Limiter is a global option, read from the options file when an
    // instance is created; the benchmark keeps that file in its own HOME.
    void writeKestrumOptions (bool limiter)
    {
        juce::PropertiesFile file (CvOptionsFileLocation::settingsFor ("Corvane Kestrum"));
        file.setValue ("Limiter", limiter ? 1 : 0);
        file.saveIfNeeded();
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
            std::cout << "no parameter \"" << name << "\"\n";
        else
            plugin.setParameter (index, normalised);
    }

    // Every block goes through each contestant in turn. A second of warm-up
    // comes first, untimed: some plug-ins do extra work in their first blocks.
    double race (std::vector<Contestant*> contestants, int numSamples)
    {
        const auto warmUpBlocks = (int) (sampleRate / blockSize);
        double audioSeconds = 0.0;

        for (auto* c : contestants)
            c->block.setSize (c->plugin->getNumBufferChannels(), blockSize);

        const auto numBlocks = warmUpBlocks + numSamples / blockSize;

        for (int blockIndex = 0, start = 0; blockIndex < numBlocks; ++blockIndex, start += blockSize)
        {
            const auto timed = blockIndex >= warmUpBlocks;

            for (auto* c : contestants)
            {
                c->plugin->fillBlock (c->block, *c->input, nullptr, start % (c->input->getNumSamples() - blockSize));
                const auto before = CvCpuClock::getThreadSeconds();
                c->plugin->processBlock (c->block);
                const auto after = CvCpuClock::getThreadSeconds();

                if (timed)
                    c->cpuSeconds += after - before;
            }

            if (timed)
                audioSeconds += blockSize / sampleRate;
        }

        return audioSeconds;
    }

    void report (const juce::String& title, std::vector<Contestant*> contestants, double audioSeconds)
    {
        std::cout << "\n" << title << "\n";

        for (auto* c : contestants)
            std::cout << "  " << c->label.paddedRight (' ', 38)
                      << juce::String (c->getCpuPerAudioSecond (audioSeconds), 6)
                      << " CPU s per s of audio\n";

        const auto base = contestants.back()->getCpuPerAudioSecond (audioSeconds);

        for (size_t i = 0; i + 1 < contestants.size(); ++i)
            std::cout << "  ratio " << contestants[i]->label << " / " << contestants.back()->label << ": "
                      << (base > 0.0 ? juce::String (contestants[i]->getCpuPerAudioSecond (audioSeconds) / base, 3)
                                     : juce::String ("n/a"))
                      << "\n";
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    double seconds = 20.0;
    juce::String bundle = juce::File (CORVANE_KESTRUM_VST3_BINARY).getParentDirectory().getParentDirectory()
                              .getParentDirectory().getFullPathName();

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);

        if (option == "--seconds")
            seconds = juce::jmax (0.2, value.getDoubleValue());
        else if (option == "--vst3")
            bundle = value;
    }

    // The options file lives under HOME: keep the user's own file out of it.
    const auto home = juce::File::createTempFile ("kestrum-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto numSamples = (int) (seconds * sampleRate);
    const auto signal = CvTestSignal::noise (-12.0, 1).generate (2, numSamples + blockSize, sampleRate);
    const auto silence = CvTestSignal::silence().generate (2, numSamples + blockSize, sampleRate);

    writeKestrumOptions (false);
    Contestant kestrum { "Kestrum, defaults", load (bundle), &signal };
    Contestant kestrumSilent { "Kestrum, defaults, silence", load (bundle), &silence };

    writeKestrumOptions (true);
    Contestant costly { "Kestrum, costliest set-up", load (bundle), &signal };
    Contestant costlySilent { "Kestrum, costliest set-up, silence", load (bundle), &silence };

    Contestant lsp { "LSP Compressor Stereo, defaults", load (lspCompressorUri), &signal };

    if (kestrum.plugin == nullptr || kestrumSilent.plugin == nullptr || costly.plugin == nullptr
        || costlySilent.plugin == nullptr)
        return 1;

    // A spectral mode, the Low-Pass colour, the sidechain filter and (from the
    // options file) the limiter.
    for (auto* c : { &costly, &costlySilent })
    {
        setByName (*c->plugin, "Analysis Mode", 1.0f);  // Tonalness
        setByName (*c->plugin, "Color Mode", 2.0f / 6.0f); // Low-Pass
        setByName (*c->plugin, "Color", 0.5f);
        setByName (*c->plugin, "Filter", 0.75f);        // high-pass
        setByName (*c->plugin, "Threshold", 0.75f);
        setByName (*c->plugin, "Ratio", 0.5f);
    }

    std::cout << "stereo noise at -12 dBFS and silence, " << sampleRate << " Hz, blocks of " << blockSize << ", "
              << seconds << " s timed per contestant\n";

    std::vector<Contestant*> all { &kestrum, &kestrumSilent, &costly, &costlySilent };

    if (lsp.plugin != nullptr)
        all.push_back (&lsp);

    const auto audioSeconds = race (all, numSamples);

    if (lsp.plugin != nullptr)
    {
        report ("Defaults against LSP's defaults", { &kestrum, &lsp }, audioSeconds);
        report ("Costliest set-up against LSP's defaults", { &costly, &lsp }, audioSeconds);
    }
    else
    {
        std::cout << "\nLSP Compressor Stereo is not installed (Debian package lsp-plugins-lv2): Kestrum alone\n";
    }

    report ("Silence against signal, defaults", { &kestrumSilent, &kestrum }, audioSeconds);
    report ("Silence against signal, costliest set-up", { &costlySilent, &costly }, audioSeconds);

    home.deleteRecursively();
    return 0;
}
