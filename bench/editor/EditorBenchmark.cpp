// What an open editor costs the threads that are not the audio thread: a host
// opens the editor in a window of its own while another thread plays audio
// in real time, and the CPU time of each thread of the process is read before
// and after some seconds, first without the editor, then with it. The message
// thread is timed by its own CPU clock; the others (JUCE's timer threads, an
// OpenGL renderer, ...) from /proc, grouped by name. The audio thread's own
// time is read in both phases too, so that an editor that made the audio
// dearer would show.
//
//     editor_bench [--plugin <bundle.vst3>] [--seconds S] [--scale 1|1.25|1.5|1.75|2]
//                  [--opengl 0|1] [--panel 0|1] [--cables 0|1] [--snapshot <file.png>]
//                  [--signal <signal>] [--set P=V ...] [--rounds N] [--hidden 0|1]
//
// Without --plugin it opens the framework's test editor over the test
// product, with a sine LFO cabled to two of its controls; with --plugin it
// hosts a built VST3 as a DAW does. --scale and --opengl set the product's
// options for the run (a hosted product's options file is put back
// afterwards); --panel shows or hides the modulation panel (a hosted
// product's through its state) and --cables 0 leaves the test product's LFO
// unconnected, so that nothing is modulated. --signal is what plays
// (default noise:-12) and --set sets a hosted plug-in's parameters (by index
// or exact name, normalised), so that a compressor compresses. --rounds N
// closes and opens the editor N times in turn, the window made afresh each
// time, and prints the medians of both phases: on a loaded machine the
// phases then share its ups and downs. --hidden 1 adds a third phase to each
// round: the host hides the editor's window (as a DAW does when the user
// closes a plug-in window) and the editor stays.

#include "tools/hosting/CvCommandLine.h"
#include "tools/hosting/CvCpuClock.h"
#include "tools/hosting/CvEditorWindow.h"
#include "tools/hosting/CvHostedPlugin.h"
#include "tools/hosting/CvRealtimeAudio.h"
#include "tools/hosting/CvScopedProductOption.h"
#include "tools/hosting/CvTestSignal.h"
#include "tools/hosting/CvThreadTimes.h"

#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvParameter.h"
#include "modulation/ModulationComponent.h"
#include "modulation/ModulationManager.h"
#include "modulation/PinComponent.h"
#include "tools/edittest/CvTestEditorProcessor.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <vector>

#if JUCE_LINUX
namespace juce
{
    // JUCE's own step of its message loop: dispatches what has arrived, or
    // sleeps until something does.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    struct Options
    {
        double seconds = 5.0;
        int scaleItem = 0;
        bool openGL = false, showPanel = true, withCables = true, withHiddenPhase = false;
        juce::String pluginPath, snapshotPath;
        int rounds = 1;
        CvTestSignal signal = CvTestSignal::noise (-12.0);
    };

    // Nothing when --signal names no signal.
    std::optional<Options> readOptions (const CvCommandLine& commandLine)
    {
        Options options;
        options.seconds = juce::jmax (1.0, commandLine.getOption ("--seconds", "5").getDoubleValue());
        const auto scale = juce::jlimit (1.0, 2.0, commandLine.getOption ("--scale", "1").getDoubleValue());
        options.scaleItem = juce::roundToInt ((scale - 1.0) / 0.25);
        options.openGL = commandLine.getOption ("--opengl", "0").getIntValue() != 0;
        options.showPanel = commandLine.getOption ("--panel", "1").getIntValue() != 0;
        options.withCables = commandLine.getOption ("--cables", "1").getIntValue() != 0;
        options.pluginPath = commandLine.getOption ("--plugin");
        options.snapshotPath = commandLine.getOption ("--snapshot");
        options.rounds = juce::jmax (1, commandLine.getOption ("--rounds", "1").getIntValue());
        options.withHiddenPhase = commandLine.getOption ("--hidden", "0").getIntValue() != 0;

        if (! CvTestSignal::parse (commandLine.getOption ("--signal", "noise:-12"), options.signal))
        {
            std::printf ("not a signal: %s\n", commandLine.getOption ("--signal").toRawUTF8());
            return std::nullopt;
        }

        return options;
    }

    // What plays: a hosted bundle, or the test product in this process. Its
    // options are put back after the plug-in, which writes them as it goes,
    // is gone.
    struct Product
    {
        std::unique_ptr<CvScopedProductOption> scaleOption, openGLOption;
        std::unique_ptr<CvHostedPlugin> hosted;
        std::unique_ptr<juce::AudioProcessor> local;
        juce::AudioProcessor* processor = nullptr;
        juce::String description;
        juce::MidiBuffer midi;

        void processBlock (juce::AudioBuffer<float>& block)
        {
            if (hosted != nullptr)
                hosted->processBlock (block);
            else
                processor->processBlock (block, midi);
        }
    };

    // P=V: a host parameter by index or exact name, set to a normalised value.
    bool applySettings (CvHostedPlugin& hosted, const juce::StringArray& words)
    {
        for (int i = 0; i + 1 < words.size(); ++i)
        {
            if (words[i] != "--set")
                continue;

            const auto setting = words[i + 1];
            const auto name = setting.upToLastOccurrenceOf ("=", false, false);
            const auto index = name.containsOnly ("0123456789") ? name.getIntValue() : hosted.findParameter (name);

            if (! hosted.setParameter (index, setting.fromLastOccurrenceOf ("=", false, false).getFloatValue()))
            {
                std::printf ("no parameter \"%s\"\n", name.toRawUTF8());
                return false;
            }
        }

        return true;
    }

    // The panel through the state, as a host restores a project.
    void showPanelThroughState (CvHostedPlugin& hosted, bool showPanel)
    {
        if (auto state = hosted.getProductStateXml())
        {
            if (auto* modulation = state->getChildByName ("modulation"))
            {
                modulation->setAttribute ("isModulationVisible", showPanel ? 1 : 0);
                hosted.setStateXml (*state);
                CvHostedPlugin::pumpMessages (50);
            }
        }
    }

    // 0, or the exit code.
    int hostBundle (const Options& options, const CvCommandLine& commandLine, Product& product)
    {
        juce::String error;
        const auto productName = [&]
        {
            auto probe = CvHostedPlugin::load (options.pluginPath, error);
            return probe != nullptr ? probe->getInstance().getName() : juce::String();
        }();

        if (productName.isEmpty())
        {
            std::printf ("could not load %s: %s\n", options.pluginPath.toRawUTF8(), error.toRawUTF8());
            return 1;
        }

        product.scaleOption = std::make_unique<CvScopedProductOption> (productName, "InterfaceSize", options.scaleItem);
        product.openGLOption =
            std::make_unique<CvScopedProductOption> (productName, "EnableOpenGL", options.openGL ? 1 : 0);

        CvHostedPlugin::ProcessSetup setup;
        setup.sampleRate = sampleRate;
        setup.blockSize = blockSize;
        product.hosted = CvHostedPlugin::loadPreparedOrSay (options.pluginPath, setup);

        if (product.hosted == nullptr)
            return 1;

        product.processor = &product.hosted->getInstance();
        product.description = productName + " (VST3)";

        if (! applySettings (*product.hosted, commandLine.getArguments()))
            return 2;

        showPanelThroughState (*product.hosted, options.showPanel);
        return 0;
    }

    // 0, or the exit code.
    int openTestProduct (const Options& options, Product& product)
    {
        auto testProduct = std::make_unique<CvTestEditorProcessor>();
        testProduct->getInterfaceScaleOption()->value = (float) options.scaleItem;
        testProduct->getOpenGLOption()->value = options.openGL ? 1.0f : 0.0f;

        // A sine LFO on the gain knob and the switch: sockets that move, as
        // in a patched rack.
        auto& manager = *ModulationManager::of (*testProduct);
        manager.setModulationVisible (options.showPanel);

        for (auto index : { CvTestEditorProcessor::gainIndex, CvTestEditorProcessor::enableIndex })
            if (options.withCables)
                manager.connect (manager.getSlot (0)->getOutputPin (0),
                                 PinComponent::of (testProduct->getCvParameter (index)->getInputPin()));

        manager.refreshSlots();
        testProduct->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        testProduct->prepareToPlay (sampleRate, blockSize);
        product.processor = testProduct.get();
        product.local = std::move (testProduct);
        product.description = "the test editor";
        return 0;
    }

    struct Phase
    {
        double seconds = 0.0;
        double messageThread = 0.0; // CPU seconds
        double audioThread = 0.0;
        std::map<juce::String, double> others;  // by thread name
        std::map<juce::String, double> wakeUps; // by thread name; the message thread is "(message)"
        std::set<int> threadIds;                // every thread seen
    };

    // Threads that were not there while the editor was closed are the
    // editor's own (high-resolution timers, an OpenGL renderer). They are
    // told by that, as Linux cuts longer thread names to the program's name.
    const juce::String editorThreads ("(started by the editor)");

    // Runs the message loop for some seconds as a host runs it, asleep until
    // something arrives. JUCE's timed loop instead looks for messages every
    // millisecond, and that would be counted as the editor's.
    void runMessageLoop (double seconds)
    {
#if JUCE_LINUX
        struct Waker : public juce::Timer
        {
            void timerCallback() override {}
        } waker;

        waker.startTimer (100);
        const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

        while (juce::Time::getMillisecondCounterHiRes() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
#else
        CvEditorWindow::pumpMessages ((int) (seconds * 1000.0));
#endif
    }

    // Runs the message loop for some seconds and reads what every thread used.
    Phase measure (double seconds, const CvRealtimeAudio& audio, const std::set<int>* threadsBeforeEditor = nullptr)
    {
        const auto mainId = CvThreadTimes::getProcessId();
        const auto before = CvThreadTimes::read();
        const auto mainBefore = CvCpuClock::getThreadSeconds();
        const auto audioBefore = audio.getCpuSeconds();
        const auto start = juce::Time::getMillisecondCounterHiRes();

        runMessageLoop (seconds);

        Phase phase;
        phase.messageThread = CvCpuClock::getThreadSeconds() - mainBefore;
        phase.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        phase.audioThread = audio.getCpuSeconds() - audioBefore;

        for (const auto& [id, thread] : CvThreadTimes::read())
        {
            if (id == audio.getThreadId())
                continue;

            const auto earlier = before.find (id);
            const auto known = earlier != before.end();
            const auto startedByEditor = threadsBeforeEditor != nullptr && threadsBeforeEditor->count (id) == 0;
            const auto name = id == mainId      ? juce::String ("(message)")
                              : startedByEditor ? thread.name + " " + editorThreads
                                                : thread.name;
            phase.threadIds.insert (id);
            phase.wakeUps[name] += (double) (thread.wakeUps - (known ? earlier->second.wakeUps : 0));

            if (id != mainId)
                phase.others[name] += thread.cpuSeconds - (known ? earlier->second.cpuSeconds : 0.0);
        }

        return phase;
    }

    bool isTimerThread (const juce::String& name)
    {
        return name.containsIgnoreCase ("timer") || name.startsWith ("HighResolution") || name.endsWith (editorThreads);
    }

    double timerSeconds (const Phase& phase)
    {
        double timers = 0.0;

        for (const auto& [name, used] : phase.others)
            if (isTimerThread (name))
                timers += used;

        return timers;
    }

    // Every thread but the audio thread: what a DAW's figure for the whole
    // process counts.
    double allButAudioSeconds (const Phase& phase)
    {
        double all = phase.messageThread;

        for (const auto& [name, used] : phase.others)
            all += used;

        return all;
    }

    double percent (double cpuSeconds, double seconds)
    {
        return seconds > 0.0 ? 100.0 * cpuSeconds / seconds : 0.0;
    }

    void report (const char* title, const Phase& phase)
    {
        const auto timers = timerSeconds (phase);

        std::printf ("%s (%.1f s):\n", title, phase.seconds);
        std::printf ("  message thread                 %6.2f %% of one core\n",
                     percent (phase.messageThread, phase.seconds));
        std::printf ("  timer threads                  %6.2f %%\n", percent (timers, phase.seconds));
        std::printf ("  message + timer threads        %6.2f %%\n",
                     percent (phase.messageThread + timers, phase.seconds));

        for (const auto& [name, used] : phase.others)
            if (used > 0.0)
                std::printf ("    thread \"%s\"%*s%6.2f %%\n", name.toRawUTF8(), juce::jmax (1, 25 - name.length()), "",
                             percent (used, phase.seconds));

        std::printf ("  wake-ups per second:");

        for (const auto& [name, count] : phase.wakeUps)
            if (count > 0.0)
                std::printf (" %s %.0f,", name.toRawUTF8(), count / phase.seconds);

        std::printf ("\n");

        std::printf ("  audio thread (for comparison)  %6.2f %%\n", percent (phase.audioThread, phase.seconds));
    }

    // One kind of phase (editor closed, open or hidden) over the rounds, in
    // per cent of one core.
    struct Figures
    {
        std::vector<double> messageAndTimers, allButAudio, audio;

        void add (const Phase& phase)
        {
            messageAndTimers.push_back (percent (phase.messageThread + timerSeconds (phase), phase.seconds));
            allButAudio.push_back (percent (allButAudioSeconds (phase), phase.seconds));
            audio.push_back (percent (phase.audioThread, phase.seconds));
        }
    };

    struct Rounds
    {
        Figures closed, open, hidden;
    };

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }

    // Closed, open and, with --hidden, hidden: false if the editor would not open.
    bool runRound (int round, const Options& options, juce::AudioProcessor& processor, const CvRealtimeAudio& audio,
                   std::unique_ptr<CvEditorWindow>& window, Rounds& rounds)
    {
        window.reset();
        const auto closed = measure (options.seconds, audio);

        juce::String error;
        window = CvEditorWindow::open (processor, error);

        if (window == nullptr)
        {
            std::printf ("could not open the editor: %s\n", error.toRawUTF8());
            return false;
        }

        CvEditorWindow::pumpMessages (1000); // it opens and paints once
        const auto opened = measure (options.seconds, audio, &closed.threadIds);
        rounds.closed.add (closed);
        rounds.open.add (opened);

        Phase hidden;

        if (options.withHiddenPhase)
        {
            window->setVisible (false);
            CvEditorWindow::pumpMessages (500);
            hidden = measure (options.seconds, audio, &closed.threadIds);
            rounds.hidden.add (hidden);
        }

        if (options.rounds == 1)
        {
            report ("editor closed", closed);
            std::printf ("editor window %d x %d\n", window->getScreenBounds().getWidth(),
                         window->getScreenBounds().getHeight());
            report ("editor open", opened);

            if (options.withHiddenPhase)
                report ("editor hidden", hidden);
        }
        else
        {
            std::printf ("round %d: message + timer threads %.2f %% closed, %.2f %% open", round + 1,
                         rounds.closed.messageAndTimers.back(), rounds.open.messageAndTimers.back());

            if (options.withHiddenPhase)
                std::printf (", %.2f %% hidden", rounds.hidden.messageAndTimers.back());

            std::printf ("; audio thread %.3f %% closed, %.3f %% open\n", rounds.closed.audio.back(),
                         rounds.open.audio.back());
        }

        if (options.withHiddenPhase)
            window->setVisible (true);

        return true;
    }

    // What the editor adds, open and (with --hidden) hidden, to each group of threads.
    void printSummary (const Options& options, const Rounds& rounds)
    {
        struct EditorState
        {
            const char* name;
            const Figures& figures;
            bool measured;
        };

        struct ThreadGroup
        {
            const char* name;
            std::vector<double> Figures::*figures;
        };

        const EditorState states[] = { { "open", rounds.open, true },
                                       { "hidden", rounds.hidden, options.withHiddenPhase } };
        const ThreadGroup groups[] = { { "the message and timer threads", &Figures::messageAndTimers },
                                       { "all threads but the audio thread", &Figures::allButAudio } };
        const auto medians = options.rounds > 1 ? " (medians)" : "";

        for (const auto& state : states)
            if (state.measured)
                for (const auto& group : groups)
                    std::printf ("the %s editor adds %.2f %% of one core to %s%s\n", state.name,
                                 median (state.figures.*group.figures) - median (rounds.closed.*group.figures),
                                 group.name, medians);

        if (options.rounds > 1)
        {
            const auto closedAudio = median (rounds.closed.audio), openAudio = median (rounds.open.audio);
            std::printf ("medians of %d rounds: message + timer threads %.2f %% open, %.2f %% closed\n", options.rounds,
                         median (rounds.open.messageAndTimers), median (rounds.closed.messageAndTimers));
            std::printf ("medians of %d rounds: audio thread %.3f %% open, %.3f %% closed (open / closed %.3f)\n",
                         options.rounds, openAudio, closedAudio, closedAudio > 0.0 ? openAudio / closedAudio : 0.0);
        }
    }

    bool writePng (const juce::Image& image, const juce::String& path)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    void writeSnapshot (const CvEditorWindow& window, const juce::String& path)
    {
        juce::String error;
        const auto image = window.capture (error);

        if (! image.isValid() || ! writePng (image, path))
            std::printf ("no snapshot: %s\n", error.isNotEmpty() ? error.toRawUTF8() : "cannot write the file");
        else
            std::printf ("wrote %s\n", path.toRawUTF8());
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    CvEditorWindow::ignoreDisplayErrors();

    const CvCommandLine commandLine (argc, argv);
    const auto options = readOptions (commandLine);

    if (! options.has_value())
        return 2;

    Product product;

    if (const auto exitCode = options->pluginPath.isNotEmpty() ? hostBundle (*options, commandLine, product)
                                                               : openTestProduct (*options, product);
        exitCode != 0)
        return exitCode;

    auto& processor = *product.processor;
    const auto numChannels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    CvRealtimeAudio audio ([&product] (juce::AudioBuffer<float>& block) { product.processBlock (block); },
                           options->signal.generate (numChannels, blockSize * 64, sampleRate), blockSize, sampleRate);

    std::printf ("%s, interface scale %.2f, OpenGL %s, %s, %d-sample blocks at %.0f Hz in real time\n",
                 product.description.toRawUTF8(), 1.0 + 0.25 * options->scaleItem, options->openGL ? "on" : "off",
                 options->signal.describe().toRawUTF8(), blockSize, sampleRate);

    Rounds rounds;
    std::unique_ptr<CvEditorWindow> window;

    for (int round = 0; round < options->rounds; ++round)
        if (! runRound (round, *options, processor, audio, window, rounds))
            return 1;

    printSummary (*options, rounds);

    if (options->snapshotPath.isNotEmpty())
        writeSnapshot (*window, options->snapshotPath);

    window.reset();
    return 0;
}
