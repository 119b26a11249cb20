// Times the modulation pass on its own, without a product's DSP around it:
// a bare product with six modulatable parameters and, in turn, an empty rack,
// the default rack, six cabled LFOs, six cabled LFOs of which one also
// drives another's FREQ knob (read at the control rate) or AMP knob (read
// every pass), and six cabled slots of each follower type, of step
// sequencers and of ADSRs, idle and fired by a seventh slot. Each rack runs once pass by pass, as a product that calls
// processSample per sample does, and once in runs up to the next tick within
// 512-sample blocks, as a product that calls processSamples does.
//
//     modulation_pass_bench [--seconds <audio seconds per run>] [--repeats <runs>]
//                           [--only per-sample|batched]   (the other column reads 0, for profiling)
//                           [--rack <start of a rack's name>]   (only the racks so named)

#include "bench/modulation/BenchRack.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvPluginProcessor.h"
#include "modulation/ModulationManager.h"
#include "tools/hosting/CvCommandLine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numParameters = 6;

    class BareProduct : public CvPluginProcessor
    {
    public:
        BareProduct()
            : CvPluginProcessor (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
            auto manager = std::make_unique<ModulationManager> (this);
            // Every type loads as itself.
            manager->setGainReductionAvailable (true);
            modulationManager = std::move (manager);
            setSettingsTag ("MODPASSBENCHSETTINGS");
            initialise();
        }

        const juce::String getName() const override { return "Corvane Modpass"; }
        void prepareToPlay (double rate, int) override { setSharedSampleRate (rate); }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
        int getNumModulationParameters() override { return 16; }

        void createParameters() override
        {
            for (int i = 0; i < numParameters; ++i)
            {
                const auto id = "P" + juce::String (i);
                auto* parameter =
                    new CvParameter (id, 0.5f, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "", id);
                parameter->createInputPin (modulationManager.get(), 0.5f, 0.95f);
                parameters.push_back (parameter);
            }
        }

        void processAudioBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    };

    // Slots of one type, slot i cabled to parameter i; with a knob name, slot
    // 1's second output also drives that knob of slot 0. A fired rack has one
    // more slot, a square LFO at 2.5 Hz, cabled into every slot's trigger.
    std::unique_ptr<juce::XmlElement> makeRack (int numSlots, int numCabled, const juce::String& knobOfSlot0,
                                                const juce::String& type, bool fired)
    {
        std::vector<BenchRack::Cable> cables;

        for (int i = 0; i < numCabled; ++i)
            cables.push_back ({ "P" + juce::String (i), i, 0 });

        if (knobOfSlot0.isNotEmpty())
            cables.push_back ({ knobOfSlot0, 1, 1, 0 });

        return BenchRack::make (numSlots, cables, type, fired);
    }

    struct Timing
    {
        double perSampleNs, batchedNs;
    };

    double runPerSample (ModulationManager& manager, const std::vector<ModulationContext>& contexts)
    {
        const auto start = std::chrono::steady_clock::now();

        for (const auto& context : contexts)
            manager.processSample (&context);

        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / (double) contexts.size();
    }

    double runBatched (ModulationManager& manager, const std::vector<ModulationContext>& contexts)
    {
        const int total = (int) contexts.size();
        const auto start = std::chrono::steady_clock::now();

        for (int blockStart = 0; blockStart < total; blockStart += blockSize)
        {
            const int blockEnd = std::min (total, blockStart + blockSize);

            for (int i = blockStart; i < blockEnd;)
            {
                const int count = std::min (blockEnd - i, manager.getPassesUntilTick());
                manager.processSamples (contexts.data() + i, count);
                i += count;
            }
        }

        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / (double) total;
    }

    // The least disturbed run: other work on the machine only ever adds time.
    double fastest (const std::vector<double>& values)
    {
        return values.empty() ? 0.0 : *std::min_element (values.begin(), values.end());
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const CvCommandLine commandLine (argc, argv);
    auto option = [&commandLine] (const char* name, const char* fallback)
    { return commandLine.getOption (name, fallback); };

    const auto seconds = option ("--seconds", "10").getDoubleValue();
    const auto repeats = std::max (1, option ("--repeats", "5").getIntValue());
    const auto only = option ("--only", "");
    const auto rackName = option ("--rack", "");

    BareProduct product;
    product.prepareToPlay (sampleRate, blockSize);
    auto& manager = *ModulationManager::of (product);

    std::vector<ModulationContext> contexts ((size_t) (seconds * sampleRate));
    juce::Random random (1);

    for (auto& context : contexts)
    {
        context.input = context.followerInput = random.nextFloat() - 0.5f;
        context.gainReduction = random.nextFloat();
    }

    struct Rack
    {
        const char* name;
        int slots, cabled;
        const char* knob;
        const char* type;
        bool fired = false;
    };

    const Rack racks[] = { { "empty rack", 0, 0, "", "sine" },
                           { "default rack (2 LFOs)", -1, 0, "", "sine" },
                           { "six LFOs, each cabled", 6, 6, "", "sine" },
                           { "six cabled, one into a FREQ", 6, 6, "FREQ", "sine" },
                           { "six cabled, one into an AMP", 6, 6, "AMP", "sine" },
                           { "six input followers", 6, 6, "", "inputFollower" },
                           { "six gain-reduction followers", 6, 6, "", "gainReduction" },
                           { "six step sequencers", 6, 6, "", "step" },
                           { "six ADSRs, idle", 6, 6, "", "adsrmod" },
                           { "six ADSRs, fired", 6, 6, "", "adsrmod", true } };

    std::printf ("modulation pass alone, %.0f Hz, %d-sample blocks, %.1f s per run, fastest of %d runs\n", sampleRate,
                 blockSize, seconds, repeats);
    std::printf ("%-30s %14s %14s\n", "", "per sample", "batched");

    for (const auto& rack : racks)
    {
        if (! juce::String (rack.name).startsWith (rackName))
            continue;

        if (rack.slots < 0)
            manager.resetToDefault();
        else
        {
            juce::XmlElement state ("state");
            state.addChildElement (makeRack (rack.slots, rack.cabled, rack.knob, rack.type, rack.fired).release());
            manager.readState (state);
        }

        std::vector<double> perSample, batched;

        for (int run = 0; run < repeats; ++run)
        {
            perSample.push_back (only == "batched" ? 0.0 : runPerSample (manager, contexts));
            batched.push_back (only == "per-sample" ? 0.0 : runBatched (manager, contexts));
        }

        std::printf ("%-30s %11.2f ns %11.2f ns   per pass (%d slots, %d cables)\n", rack.name, fastest (perSample),
                     fastest (batched), manager.getNumSlots(), manager.getNumCables());
    }

    return 0;
}
