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
#include "tools/edittest/CvTestEditorProcessor.h"

#include <algorithm>
#include <cstdio>
#include <map>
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

    double percent (double cpuSeconds, double seconds)
    {
        return seconds > 0.0 ? 100.0 * cpuSeconds / seconds : 0.0;
    }

    void report (const char* title, const Phase& phase)
    {
        double timers = 0.0;

        for (const auto& [name, used] : phase.others)
            if (isTimerThread (name))
                timers += used;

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

    bool writePng (const juce::Image& image, const juce::String& path)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    CvEditorWindow::ignoreDisplayErrors();

    const CvCommandLine commandLine (argc, argv);
    const auto seconds = juce::jmax (1.0, commandLine.getOption ("--seconds", "5").getDoubleValue());
    const auto scale = juce::jlimit (1.0, 2.0, commandLine.getOption ("--scale", "1").getDoubleValue());
    const auto scaleItem = juce::roundToInt ((scale - 1.0) / 0.25);
    const auto openGL = commandLine.getOption ("--opengl", "0").getIntValue() != 0;
    const auto showPanel = commandLine.getOption ("--panel", "1").getIntValue() != 0;
    const auto withCables = commandLine.getOption ("--cables", "1").getIntValue() != 0;
    const auto pluginPath = commandLine.getOption ("--plugin");
    const auto snapshotPath = commandLine.getOption ("--snapshot");
    const auto rounds = juce::jmax (1, commandLine.getOption ("--rounds", "1").getIntValue());
    const auto withHiddenPhase = commandLine.getOption ("--hidden", "0").getIntValue() != 0;
    CvTestSignal signal = CvTestSignal::noise (-12.0);

    if (! CvTestSignal::parse (commandLine.getOption ("--signal", "noise:-12"), signal))
    {
        std::printf ("not a signal: %s\n", commandLine.getOption ("--signal").toRawUTF8());
        return 2;
    }

    std::unique_ptr<CvScopedProductOption> scaleOption, openGLOption;
    std::unique_ptr<CvHostedPlugin> hosted;
    std::unique_ptr<juce::AudioProcessor> local;
    juce::AudioProcessor* processor = nullptr;
    juce::String description;

    if (pluginPath.isNotEmpty())
    {
        juce::String error;
        const auto productName = [&]
        {
            auto probe = CvHostedPlugin::load (pluginPath, error);
            return probe != nullptr ? probe->getInstance().getName() : juce::String();
        }();

        if (productName.isEmpty())
        {
            std::printf ("could not load %s: %s\n", pluginPath.toRawUTF8(), error.toRawUTF8());
            return 1;
        }

        scaleOption = std::make_unique<CvScopedProductOption> (productName, "InterfaceSize", scaleItem);
        openGLOption = std::make_unique<CvScopedProductOption> (productName, "EnableOpenGL", openGL ? 1 : 0);

        CvHostedPlugin::ProcessSetup setup;
        setup.sampleRate = sampleRate;
        setup.blockSize = blockSize;
        hosted = CvHostedPlugin::loadPreparedOrSay (pluginPath, setup);

        if (hosted == nullptr)
            return 1;

        processor = &hosted->getInstance();
        description = productName + " (VST3)";

        // P=V: a host parameter by index or exact name, set to a normalised value.
        const auto& words = commandLine.getArguments();

        for (int i = 0; i + 1 < words.size(); ++i)
        {
            if (words[i] != "--set")
                continue;

            const auto setting = words[i + 1];
            const auto name = setting.upToLastOccurrenceOf ("=", false, false);
            const auto index = name.containsOnly ("0123456789") ? name.getIntValue() : hosted->findParameter (name);

            if (! hosted->setParameter (index, setting.fromLastOccurrenceOf ("=", false, false).getFloatValue()))
            {
                std::printf ("no parameter \"%s\"\n", name.toRawUTF8());
                return 2;
            }
        }

        // The panel through the state, as a host restores a project.
        if (auto state = hosted->getProductStateXml())
        {
            if (auto* modulation = state->getChildByName ("modulation"))
            {
                modulation->setAttribute ("isModulationVisible", showPanel ? 1 : 0);
                hosted->setStateXml (*state);
                CvHostedPlugin::pumpMessages (50);
            }
        }
    }
    else
    {
        auto product = std::make_unique<CvTestEditorProcessor>();
        product->getInterfaceScaleOption()->value = (float) scaleItem;
        product->getOpenGLOption()->value = openGL ? 1.0f : 0.0f;

        // A sine LFO on the gain knob and the switch: sockets that move, as
        // in a patched rack.
        auto& manager = *ModulationManager::of (*product);
        manager.setModulationVisible (showPanel);

        for (auto index : { CvTestEditorProcessor::gainIndex, CvTestEditorProcessor::enableIndex })
            if (withCables)
                manager.connect (manager.getSlot (0)->getOutputPin (0), product->getCvParameter (index)->getInputPin());

        manager.refreshSlots();
        product->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        product->prepareToPlay (sampleRate, blockSize);
        processor = product.get();
        local = std::move (product);
        description = "the test editor";
    }

    const auto numChannels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    juce::MidiBuffer midi;

    CvRealtimeAudio audio (
        [&] (juce::AudioBuffer<float>& block)
        {
            if (hosted != nullptr)
                hosted->processBlock (block);
            else
                processor->processBlock (block, midi);
        },
        signal.generate (numChannels, blockSize * 64, sampleRate), blockSize, sampleRate);

    std::printf ("%s, interface scale %.2f, OpenGL %s, %s, %d-sample blocks at %.0f Hz in real time\n",
                 description.toRawUTF8(), 1.0 + 0.25 * scaleItem, openGL ? "on" : "off", signal.describe().toRawUTF8(),
                 blockSize, sampleRate);

    auto timersOf = [] (const Phase& phase)
    {
        double timers = 0.0;

        for (const auto& [name, used] : phase.others)
            timers += isTimerThread (name) ? used : 0.0;

        return timers;
    };

    // Every thread but the audio thread: what a DAW's figure for the whole
    // process counts.
    auto allOf = [] (const Phase& phase)
    {
        double all = phase.messageThread;

        for (const auto& [name, used] : phase.others)
            all += used;

        return all;
    };

    std::vector<double> closedEditor, openEditor, hiddenEditor, closedAudio, openAudio;
    std::vector<double> closedAll, openAll, hiddenAll;
    std::unique_ptr<CvEditorWindow> window;

    for (int round = 0; round < rounds; ++round)
    {
        window.reset();
        const auto closed = measure (seconds, audio);

        juce::String error;
        window = CvEditorWindow::open (*processor, error);

        if (window == nullptr)
        {
            std::printf ("could not open the editor: %s\n", error.toRawUTF8());
            return 1;
        }

        CvEditorWindow::pumpMessages (1000); // it opens and paints once
        const auto opened = measure (seconds, audio, &closed.threadIds);

        closedEditor.push_back (percent (closed.messageThread + timersOf (closed), closed.seconds));
        openEditor.push_back (percent (opened.messageThread + timersOf (opened), opened.seconds));
        closedAudio.push_back (percent (closed.audioThread, closed.seconds));
        openAudio.push_back (percent (opened.audioThread, opened.seconds));
        closedAll.push_back (percent (allOf (closed), closed.seconds));
        openAll.push_back (percent (allOf (opened), opened.seconds));

        Phase hidden;

        if (withHiddenPhase)
        {
            window->setVisible (false);
            CvEditorWindow::pumpMessages (500);
            hidden = measure (seconds, audio, &closed.threadIds);
            hiddenEditor.push_back (percent (hidden.messageThread + timersOf (hidden), hidden.seconds));
            hiddenAll.push_back (percent (allOf (hidden), hidden.seconds));
        }

        if (rounds == 1)
        {
            report ("editor closed", closed);
            std::printf ("editor window %d x %d\n", window->getScreenBounds().getWidth(),
                         window->getScreenBounds().getHeight());
            report ("editor open", opened);

            if (withHiddenPhase)
                report ("editor hidden", hidden);
        }
        else
        {
            std::printf ("round %d: message + timer threads %.2f %% closed, %.2f %% open", round + 1,
                         closedEditor.back(), openEditor.back());

            if (withHiddenPhase)
                std::printf (", %.2f %% hidden", hiddenEditor.back());

            std::printf ("; audio thread %.3f %% closed, %.3f %% open\n", closedAudio.back(), openAudio.back());
        }

        if (withHiddenPhase)
            window->setVisible (true);
    }

    auto median = [] (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    };

    const auto medians = rounds > 1 ? " (medians)" : "";
    std::printf ("the open editor adds %.2f %% of one core to the message and timer threads%s\n",
                 median (openEditor) - median (closedEditor), medians);
    std::printf ("the open editor adds %.2f %% of one core to all threads but the audio thread%s\n",
                 median (openAll) - median (closedAll), medians);

    if (withHiddenPhase)
    {
        std::printf ("the hidden editor adds %.2f %% of one core to the message and timer threads%s\n",
                     median (hiddenEditor) - median (closedEditor), medians);
        std::printf ("the hidden editor adds %.2f %% of one core to all threads but the audio thread%s\n",
                     median (hiddenAll) - median (closedAll), medians);
    }

    if (rounds > 1)
    {
        std::printf ("medians of %d rounds: message + timer threads %.2f %% open, %.2f %% closed\n", rounds,
                     median (openEditor), median (closedEditor));
        std::printf ("medians of %d rounds: audio thread %.3f %% open, %.3f %% closed (open / closed %.3f)\n", rounds,
                     median (openAudio), median (closedAudio),
                     median (closedAudio) > 0.0 ? median (openAudio) / median (closedAudio) : 0.0);
    }

    if (snapshotPath.isNotEmpty())
    {
        juce::String error;
        const auto image = window->capture (error);

        if (! image.isValid() || ! writePng (image, snapshotPath))
            std::printf ("no snapshot: %s\n", error.isNotEmpty() ? error.toRawUTF8() : "cannot write the file");
        else
            std::printf ("wrote %s\n", snapshotPath.toRawUTF8());
    }

    window.reset();
    return 0;
}
