#include "tools/corvane-host/CvHostTool.h"

#include "framework/processor/CvOptionsFile.h"
#include "framework/processor/CvOutsideXml.h"
#include "tools/hosting/CvAudioFile.h"
#include "tools/hosting/CvEditorWindow.h"
#include "tools/hosting/CvPluginBenchmark.h"
#include "tools/hosting/CvRealtimeAudio.h"
#include "tools/hosting/CvScopedProductOption.h"
#include "tools/hosting/CvVst3Introspection.h"

#include <iostream>
#include <limits>
#include <optional>
#include <set>

namespace
{
    const juce::StringArray valueOptions { "--in",      "--signal",    "--seconds", "--out",    "--rate",  "--block",
                                           "--tempo",   "--sidechain", "--state",   "--set",    "--lv2",   "--bits",
                                           "--preroll", "--scale",     "--wait",    "--option", "--ignore" };
    const juce::StringArray flagOptions { "--bypass", "--stopped", "--product", "--help" };
    constexpr double minimumSampleRate = 8000.0, maximumSampleRate = 768000.0;

    juce::String yesNo (bool value)
    {
        return value ? "yes" : "no";
    }

    juce::String describeChannelCount (int numChannels)
    {
        // clang-format off
        switch (numChannels)
        {
            case 0:  return "disabled";
            case 1:  return "mono";
            case 2:  return "stereo";
            default: break;
        }
        // clang-format on

        return juce::String (numChannels) + " channels";
    }

    juce::String formatDb (float gain)
    {
        return gain > 0.0f ? juce::String (juce::Decibels::gainToDecibels (gain), 2) + " dBFS" : "-inf dBFS";
    }

    // Prints how loud the output is against the input over short windows in
    // which the input plays (the output taken the plug-in's latency later):
    // for a compressor the lowest figure is the most it reduced.
    juce::String describeGainAgainstInput (const juce::AudioBuffer<float>& input,
                                           const juce::AudioBuffer<float>& output, int latencySamples,
                                           double sampleRate)
    {
        const auto windowLength = juce::jmax (1, (int) (0.01 * sampleRate));
        const auto numChannels = juce::jmin (input.getNumChannels(), output.getNumChannels());
        const auto quietLevel = juce::Decibels::decibelsToGain (-50.0f);
        double lowest = 0.0, highest = 0.0, sum = 0.0;
        int numWindows = 0;

        for (int start = 0; start + latencySamples + windowLength <= output.getNumSamples()
                            && start + windowLength <= input.getNumSamples();
             start += windowLength)
        {
            double inputPower = 0.0, outputPower = 0.0;

            for (int channel = 0; channel < numChannels; ++channel)
            {
                inputPower += juce::square ((double) input.getRMSLevel (channel, start, windowLength));
                outputPower +=
                    juce::square ((double) output.getRMSLevel (channel, start + latencySamples, windowLength));
            }

            if (numChannels == 0 || std::sqrt (inputPower / numChannels) < quietLevel)
                continue;

            const auto gainDb = outputPower > 0.0 ? 10.0 * std::log10 (outputPower / inputPower) : -200.0;
            lowest = numWindows == 0 ? gainDb : juce::jmin (lowest, gainDb);
            highest = numWindows == 0 ? gainDb : juce::jmax (highest, gainDb);
            sum += gainDb;
            ++numWindows;
        }

        if (numWindows == 0)
            return "gain against the input: the input never plays above -50 dBFS";

        return "gain against the input (10 ms windows where it plays, " + juce::String (latencySamples)
               + " samples later): lowest " + juce::String (lowest, 2) + " dB, mean "
               + juce::String (sum / numWindows, 2) + " dB, highest " + juce::String (highest, 2) + " dB";
    }

    // Prints what plays once the input has ended (a delay's echoes); nothing
    // when the input plays to the end.
    juce::String describeTail (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                               double sampleRate)
    {
        const auto audible = juce::Decibels::decibelsToGain (-60.0f);

        auto lastAudible = [audible] (const juce::AudioBuffer<float>& buffer)
        {
            int last = -1;

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = buffer.getNumSamples() - 1; i > last; --i)
                    if (std::abs (buffer.getSample (channel, i)) >= audible)
                        last = i;

            return last;
        };

        const auto inputEnd = lastAudible (input) + 1;
        const auto tailLength = output.getNumSamples() - inputEnd;

        if (inputEnd == 0 || tailLength < (int) (0.25 * sampleRate))
            return {};

        double power = 0.0;

        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            power += juce::square ((double) output.getRMSLevel (channel, inputEnd, tailLength));

        const auto rms = (float) std::sqrt (power / juce::jmax (1, output.getNumChannels()));
        const auto outputEnd = lastAudible (output) + 1;

        return "after the input ends at " + juce::String (inputEnd / sampleRate, 2) + " s: output rms " + formatDb (rms)
               + (outputEnd > inputEnd ? ", above -60 dBFS until " + juce::String (outputEnd / sampleRate, 2) + " s"
                                       : juce::String (", silent"));
    }

    // How much longer a snapshot waits, at most, for a window to show its first frame.
    constexpr int maxExtraPaintWaits = 100;
    constexpr int extraPaintWaitMilliseconds = 100;
    // How long the window is given to draw itself whole before a snapshot.
    constexpr int exposePaintMilliseconds = 300;
}

//==============================================================================
juce::String CvHostTool::getUsage()
{
    return "usage: corvane-host <command> ...\n"
           "\n"
           "  info <plugin>\n"
           "      identity, buses, latency, tail, MIDI, programs and every host parameter\n"
           "  render <plugin> (--in <file.wav> | --signal <signal>) --out <file.wav>\n"
           "         [--seconds S] [--rate HZ] [--block N] [--tempo BPM] [--stopped]\n"
           "         [--sidechain <file.wav>|<signal>] [--state <file.xml>] [--set P=V ...]\n"
           "         [--bypass] [--preroll S] [--bits 16|24|32] [--option K=V ...]\n"
           "      renders audio through the plug-in in blocks and writes the main output;\n"
           "      --preroll runs S seconds of silence first (a new instance fades its first\n"
           "      block in, and a delay clears its lines shortly after being prepared)\n"
           "  state get <plugin> [--state <file.xml>] [--set P=V ...] [--product] [--out <file.xml>]\n"
           "      prints the state the host stores (with --product: the plug-in's own element)\n"
           "  state set <plugin> <file.xml> [--out <file.xml>]\n"
           "      applies a stored state or a plug-in state element and shows the result\n"
           "  bench <plugin> [<plugin> ...] [--lv2 <uri> ...] [--signal <signal>] [--seconds S]\n"
           "        [--rate HZ] [--block N] [--tempo BPM] [--sidechain <file.wav>|<signal>]\n"
           "        [--state <file.xml>] [--set P=V ...]\n"
           "      CPU seconds per second of audio; several plug-ins are run block by block in\n"
           "      turn and compared with the first (--state and --set apply to the first)\n"
           "  snapshot <plugin> --out <file.png> [--state <file.xml>] [--scale S] [--set P=V ...]\n"
           "           [--wait MS] [--signal <signal>] [--sidechain <signal>] [--option K=V ...]\n"
           "      opens the plug-in's editor on the current display (e.g. under xvfb-run) and\n"
           "      writes a PNG of what the screen shows of it, every child window included;\n"
           "      --scale 1|1.25|1.5|1.75|2 opens it at that interface scale (the product's\n"
           "      \"InterfaceSize\" option, put back as it was afterwards); --wait lets it\n"
           "      paint for MS milliseconds first (default 1000), and up to ten seconds more\n"
           "      while the window still shows nothing but one colour; --signal plays the signal\n"
           "      through it in real time while the editor is open, as a playing host does\n"
           "  compare <a.png> <b.png> [--ignore \"x,y,w,h ...\"] [--out <file.png>]\n"
           "      says whether two pictures are the same pixel for pixel (outside the\n"
           "      rectangles ignored), and if not how many pixels differ and where (--out:\n"
           "      the second picture faded, the differing pixels in magenta); exit code 0\n"
           "      when they are the same, 1 when not\n"
           "\n"
           "  <plugin>   a .vst3 bundle path, or lv2:<uri>\n"
           "  <signal>   impulse[:levelDb] | sine[:frequencyHz[:levelDb]] | noise[:levelDb[:seed]] | silence\n"
           "             | drums[:bpm[:levelDb]] | phrase[:bpm[:levelDb]]\n"
           "  P=V        host parameter P (index, or exact name) set to the normalised value V (0..1)\n"
           "  K=V        the product's global option K (as its options file names it, e.g. DarkMode)\n"
           "             set to V for the run and put back as it was afterwards\n"
           "  defaults   --rate 48000 (or the input file's rate), --block 512, --tempo 120 (playing),\n"
           "             --seconds 1 (bench: 10), bench signal noise:-12\n";
}

int CvHostTool::run (const juce::StringArray& arguments)
{
    try
    {
        const auto parsed = parse (arguments);

        if (parsed.flags.contains ("--help") || parsed.positional.isEmpty())
        {
            std::cout << getUsage();
            return parsed.positional.isEmpty() && ! parsed.flags.contains ("--help") ? 2 : 0;
        }

        const auto command = parsed.positional[0];

        // clang-format off
        if (command == "info")    return runInfo (parsed);
        if (command == "render")  return runRender (parsed);
        if (command == "bench")   return runBench (parsed);
        // clang-format on
        if (command == "snapshot")
            return runSnapshot (parsed);

        if (command == "compare")
            return runCompare (parsed);

        if (command == "state")
        {
            // clang-format off
            if (parsed.positional[1] == "get")  return runStateGet (parsed);
            if (parsed.positional[1] == "set")  return runStateSet (parsed);
            // clang-format on
            throw UsageError { "state needs \"get\" or \"set\"" };
        }

        throw UsageError { "unknown command \"" + command + "\"" };
    }
    catch (const UsageError& error)
    {
        std::cerr << "corvane-host: " << error.message << "\n\n" << getUsage();
        return 2;
    }
    catch (const BadInput& badInput)
    {
        std::cerr << "corvane-host: " << badInput.message << "\n";
        return 2;
    }
    catch (const Failure& failure)
    {
        std::cerr << "corvane-host: " << failure.message << "\n";
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << "corvane-host: out of memory\n";
        return 1;
    }
    catch (const std::exception& error)
    {
        std::cerr << "corvane-host: " << error.what() << "\n";
        return 1;
    }
}

CvHostTool::Arguments CvHostTool::parse (const juce::StringArray& arguments) const
{
    Arguments parsed;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (flagOptions.contains (argument))
        {
            parsed.flags.add (argument);
        }
        else if (valueOptions.contains (argument))
        {
            if (i + 1 >= arguments.size())
                throw UsageError { argument + " needs a value" };

            const auto& value = arguments[++i];

            if (argument == "--set")
                parsed.settings.add (value);
            else if (argument == "--option")
                parsed.productOptions.add (value);
            else if (argument == "--lv2")
                parsed.lv2Plugins.add (value);
            else
                parsed.values.set (argument, value);
        }
        else if (argument.startsWith ("--"))
        {
            throw UsageError { "unknown option " + argument };
        }
        else
        {
            parsed.positional.add (argument);
        }
    }

    return parsed;
}

//==============================================================================
namespace
{
    double parseNumber (const juce::String& text, const juce::String& option, double minimum, double maximum)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-0123456789.eE"))
            throw std::invalid_argument ((option + " needs a number, not \"" + text + "\"").toStdString());

        const auto value = trimmed.getDoubleValue();

        if (! (value >= minimum && value <= maximum))
            throw std::invalid_argument (
                (option + " must lie between " + juce::String (minimum) + " and " + juce::String (maximum))
                    .toStdString());

        return value;
    }
}

CvHostedPlugin::ProcessSetup CvHostTool::readSetup (const Arguments& arguments, double defaultSampleRate) const
{
    CvHostedPlugin::ProcessSetup setup;

    try
    {
        setup.sampleRate = arguments.has ("--rate")
                               ? parseNumber (arguments.get ("--rate"), "--rate", minimumSampleRate, maximumSampleRate)
                               : defaultSampleRate;
        setup.blockSize =
            arguments.has ("--block") ? (int) parseNumber (arguments.get ("--block"), "--block", 1.0, 65536.0) : 512;
        setup.tempoBpm =
            arguments.has ("--tempo") ? parseNumber (arguments.get ("--tempo"), "--tempo", 1.0, 999.0) : 120.0;
    }
    catch (const std::invalid_argument& error)
    {
        throw UsageError { error.what() };
    }

    setup.playing = ! arguments.flags.contains ("--stopped");
    return setup;
}

std::unique_ptr<CvHostedPlugin> CvHostTool::loadPlugin (const juce::String& pluginArgument, double sampleRate,
                                                        int blockSize)
{
    if (pluginArgument.isEmpty())
        throw UsageError { "no plug-in given" };

    juce::String error;
    auto plugin = CvHostedPlugin::load (pluginArgument, error, sampleRate, blockSize);

    if (plugin == nullptr)
        throw Failure { error };

    const auto& description = plugin->getDescription();
    print ("loaded " + description.name + " " + description.version + " (" + description.pluginFormatName + ") from "
           + description.fileOrIdentifier);
    return plugin;
}

void CvHostTool::applyStateFile (CvHostedPlugin& plugin, const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    juce::String text;
    const auto read = CvOutsideXml::readFile (file, (size_t) CvOutsideXml::maxFileBytes, text);

    if (read == CvOutsideXml::FileText::missing)
        throw BadInput { "no such state file: " + file.getFullPathName() };

    if (read == CvOutsideXml::FileText::refused)
        throw BadInput { "cannot read " + file.getFullPathName() + ": states are regular files of at most "
                         + juce::String (CvOutsideXml::maxFileBytes / 1024) + " KiB" };

    if (! CvOutsideXml::isNestingWithin (text))
        throw BadInput { "cannot read " + file.getFullPathName()
                         + ": it is not XML as states are written, or it nests "
                           "elements deeper than "
                         + juce::String (CvOutsideXml::maxNestingDepth) + " levels" };

    auto xml = CvOutsideXml::parse (text);

    if (xml == nullptr)
        throw BadInput { "cannot read XML from " + file.getFullPathName() };

    const auto problem = CvHostedPlugin::checkStateXml (*xml);

    if (problem.isNotEmpty())
        throw BadInput { "cannot use the state in " + file.getFullPathName() + ": " + problem };

    if (! plugin.setStateXml (*xml))
        throw Failure { "cannot apply the state in " + file.getFullPathName() };

    CvHostedPlugin::pumpMessages (50);

    // A rack is rebuilt by a posted message, on a busy machine later than
    // the pause above: handed over again, the plug-in's own element is waited
    // for until it is, so that what follows (blocks played, a picture taken)
    // always finds the rack the state holds.
    const auto product = CvHostedPlugin::unwrapProductStateXml (*xml);
    const auto* productState = product != nullptr ? product.get() : xml.get();

    if (productState->getChildByName ("modulation") != nullptr && ! plugin.setProductStates ({ productState }))
        throw Failure { "the plug-in did not rebuild the rack in " + file.getFullPathName() };
    print ("applied state <" + xml->getTagName() + "> from " + file.getFullPathName());
}

std::vector<CvHostTool::ProductOption> CvHostTool::readProductOptions (const Arguments& arguments) const
{
    std::vector<ProductOption> options;

    for (const auto& text : arguments.productOptions)
    {
        const auto key = text.upToFirstOccurrenceOf ("=", false, false).trim();

        if (! text.contains ("=") || key.isEmpty())
            throw UsageError { "--option needs K=V, not \"" + text + "\"" };

        try
        {
            options.push_back ({ key, parseNumber (text.fromFirstOccurrenceOf ("=", false, false), "--option " + key,
                                                   -1.0e6, 1.0e6) });
        }
        catch (const std::invalid_argument& error)
        {
            throw UsageError { error.what() };
        }
    }

    return options;
}

std::vector<std::unique_ptr<CvScopedProductOption>>
CvHostTool::setProductOptions (const juce::String& pluginArgument, const std::vector<ProductOption>& options,
                               const CvHostedPlugin::ProcessSetup& setup)
{
    std::vector<std::unique_ptr<CvScopedProductOption>> scoped;

    if (options.empty())
        return scoped;

    // A product reads its options when an instance is created, from a file
    // named after it: an instance made only to learn the name tells which.
    const auto productName = loadPlugin (pluginArgument, setup.sampleRate, setup.blockSize)->getInstance().getName();

    for (const auto& option : options)
    {
        // The instance has written every option it has to the file: a key
        // that is not there is one the product would never read.
        if (! CvOptionsFile::open (productName)->containsKey (option.key))
            throw UsageError { productName + " has no option \"" + option.key + "\"" };

        scoped.push_back (std::make_unique<CvScopedProductOption> (productName, option.key, option.value));
        print ("option " + option.key + " = " + juce::String (option.value) + " for " + productName);
    }

    return scoped;
}

void CvHostTool::applySettings (CvHostedPlugin& plugin, const juce::StringArray& settings)
{
    for (const auto& setting : settings)
    {
        const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = setting.fromFirstOccurrenceOf ("=", false, false).trim();

        if (! setting.contains ("=") || name.isEmpty())
            throw UsageError { "--set needs P=V, not \"" + setting + "\"" };

        // More digits than any index has would wrap round into one.
        auto index = ! name.containsOnly ("0123456789") ? plugin.findParameter (name)
                     : name.length() <= 9               ? name.getIntValue()
                                                        : -1;
        auto* parameter = plugin.getParameter (index);

        if (parameter == nullptr)
            throw UsageError { "no host parameter \"" + name + "\" (see info)" };

        double value = 0.0;

        try
        {
            value = parseNumber (valueText, "--set " + name, 0.0, 1.0);
        }
        catch (const std::invalid_argument& error)
        {
            throw UsageError { error.what() };
        }

        plugin.setParameter (index, (float) value);
        print ("set [" + juce::String (index) + "] " + parameter->getName (1024) + " = " + juce::String (value, 6)
               + " (\"" + parameter->getText ((float) value, 1024) + "\")");
    }
}

juce::AudioBuffer<float> CvHostTool::readSource (const juce::String& text, bool isSignal, int numChannels,
                                                 double& sampleRate, const Arguments& arguments,
                                                 const juce::String& what)
{
    double seconds = 1.0;

    try
    {
        if (arguments.has ("--seconds"))
            seconds = parseNumber (arguments.get ("--seconds"), "--seconds", 0.0, 3600.0);
        else if (arguments.positional[0] == "bench")
            seconds = 10.0;
    }
    catch (const std::invalid_argument& error)
    {
        throw UsageError { error.what() };
    }

    if (seconds * sampleRate > (double) std::numeric_limits<int>::max())
        throw UsageError { "--seconds " + juce::String (seconds) + " at " + juce::String (sampleRate)
                           + " Hz is more samples than one buffer holds" };

    if (isSignal)
    {
        CvTestSignal signal;

        if (! CvTestSignal::parse (text, signal))
            throw UsageError { "not a signal: \"" + text + "\"" };

        const auto numSamples = (int) std::llround (seconds * sampleRate);
        print (what + ": " + signal.describe() + ", " + juce::String (juce::jmax (1, numChannels)) + " channels, "
               + juce::String (numSamples) + " samples");
        return signal.generate (juce::jmax (1, numChannels), numSamples, sampleRate);
    }

    juce::AudioBuffer<float> buffer;
    double fileSampleRate = 0.0;
    juce::String error;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);

    if (! CvAudioFile::read (file, buffer, fileSampleRate, error))
        throw BadInput { error };

    if (std::abs (fileSampleRate - sampleRate) > 0.5)
        throw BadInput { file.getFullPathName() + " is at " + juce::String (fileSampleRate)
                         + " Hz but the plug-in runs at " + juce::String (sampleRate) + " Hz (no resampling)" };

    if (arguments.has ("--seconds"))
        buffer.setSize (buffer.getNumChannels(), (int) std::llround (seconds * sampleRate), true, true);

    print (what + ": " + file.getFullPathName() + ", " + juce::String (buffer.getNumChannels()) + " channels, "
           + juce::String (buffer.getNumSamples()) + " samples");
    return buffer;
}

//==============================================================================
int CvHostTool::runInfo (const Arguments& arguments)
{
    auto plugin = loadPlugin (arguments.positional[1], 48000.0, 512);
    auto& instance = plugin->getInstance();
    const auto& description = plugin->getDescription();

    // Latency and tail are what the plug-in reports once it runs.
    CvHostedPlugin::ProcessSetup setup;
    plugin->prepare (setup);
    juce::AudioBuffer<float> silence (plugin->getNumBufferChannels(), setup.blockSize);

    for (int i = 0; i < 4; ++i)
    {
        silence.clear();
        plugin->processBlock (silence);
    }

    CvHostedPlugin::pumpMessages (100);

    print ("format: " + description.pluginFormatName);
    print ("name: " + description.name);
    print ("vendor: " + description.manufacturerName);
    print ("version: " + description.version);
    print ("category: " + description.category);
    print ("uid: " + juce::String::toHexString (description.uniqueId).paddedLeft ('0', 8) + " (deprecated uid "
           + juce::String::toHexString (description.deprecatedUid).paddedLeft ('0', 8) + ")");

    if (plugin->isVst3())
    {
        if (auto classInfo = CvVst3Introspection::readClassInfo (plugin->getBundle()))
            print ("vst3 class: " + classInfo->classId + " \"" + classInfo->name + "\" vendor \"" + classInfo->vendor
                   + "\" version " + classInfo->version + " sub-categories " + classInfo->subCategories + " sdk "
                   + classInfo->sdkVersion + ", controller " + classInfo->controllerClassId);

        for (const auto& bus : CvVst3Introspection::readAudioBuses (instance))
            print (juce::String (bus.isInput ? "vst3 input bus: " : "vst3 output bus: ") + bus.name + ", "
                   + describeChannelCount (bus.channelCount) + (bus.isAuxiliary ? ", auxiliary" : ", main")
                   + (bus.isDefaultActive ? ", active by default" : ", inactive by default"));
    }

    for (const auto isInput : { true, false })
    {
        juce::StringArray buses;

        for (int i = 0; i < instance.getBusCount (isInput); ++i)
            if (auto* bus = instance.getBus (isInput, i))
                buses.add (bus->getName() + " (" + describeChannelCount (bus->getNumberOfChannels()) + ")");

        print (juce::String (isInput ? "inputs: " : "outputs: ")
               + juce::String (isInput ? instance.getTotalNumInputChannels() : instance.getTotalNumOutputChannels())
               + " channels in " + juce::String (buses.size()) + " buses: " + buses.joinIntoString (", "));
    }

    print ("latency: " + juce::String (instance.getLatencySamples()) + " samples at 48000 Hz");
    print ("tail: " + juce::String (instance.getTailLengthSeconds(), 3) + " s");
    print ("accepts midi: " + yesNo (instance.acceptsMidi()));
    print ("produces midi: " + yesNo (instance.producesMidi()));
    print ("programs: " + juce::String (instance.getNumPrograms()) + ", current "
           + juce::String (instance.getCurrentProgram()));

    if (plugin->isVst3())
        if (auto programs = CvVst3Introspection::readPrograms (instance))
            print ("vst3 program lists: " + juce::String (programs->numProgramLists)
                   + ", programs in the first: " + juce::String (programs->numProgramsInFirstList)
                   + ", the first named \"" + programs->firstProgramName + "\"");

    print ("parameters: " + juce::String (plugin->getNumParameters()));
    printParameters (*plugin);
    return 0;
}

void CvHostTool::printParameters (CvHostedPlugin& plugin)
{
    auto* bypass = plugin.getInstance().getBypassParameter();

    for (int i = 0; i < plugin.getNumParameters(); ++i)
    {
        auto* parameter = plugin.getParameter (i);
        const auto value = parameter->getValue();
        juce::String line;
        line << "  [" << i << "] " << parameter->getName (1024) << ": \"" << parameter->getText (value, 1024) << "\""
             << " value " << juce::String (value, 6) << " default " << juce::String (parameter->getDefaultValue(), 6);

        if (parameter->getLabel().isNotEmpty())
            line << " unit \"" << parameter->getLabel() << "\"";

        if (parameter->isDiscrete())
            line << " (" << parameter->getNumSteps() << " steps)";

        if (parameter == bypass)
            line << " (host bypass)";

        if (! parameter->isAutomatable())
            line << " (not automatable)";

        print (line);
    }
}

int CvHostTool::runRender (const Arguments& arguments)
{
    const auto hasInput = arguments.has ("--in");
    const auto hasSignal = arguments.has ("--signal");

    if (hasInput == hasSignal)
        throw UsageError { "render needs either --in or --signal" };

    if (! arguments.has ("--out"))
        throw UsageError { "render needs --out" };

    // The input file, when there is one, decides the rate unless --rate does.
    double sampleRate = 48000.0;

    if (hasInput)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.get ("--in"));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
            throw BadInput { "not a readable audio file: " + file.getFullPathName() };

        // The file's rate becomes the plug-in's unless --rate says otherwise:
        // it must be one --rate would take.
        sampleRate = reader->sampleRate;

        if (! arguments.has ("--rate") && ! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
            throw BadInput { file.getFullPathName() + " says its rate is " + juce::String (sampleRate)
                             + " Hz; plug-ins run at " + juce::String (minimumSampleRate) + " to "
                             + juce::String (maximumSampleRate) + " Hz" };
    }

    auto setup = readSetup (arguments, sampleRate);

    if (hasInput && std::abs (setup.sampleRate - sampleRate) > 0.5)
        throw BadInput { arguments.get ("--in") + " is at " + juce::String (sampleRate) + " Hz, not "
                         + juce::String (setup.sampleRate) + " Hz (no resampling)" };

    // Before the plug-in, so that they are put back after it has gone.
    const auto scopedOptions = setProductOptions (arguments.positional[1], readProductOptions (arguments), setup);
    auto plugin = loadPlugin (arguments.positional[1], setup.sampleRate, setup.blockSize);

    if (! plugin->prepare (setup))
        throw Failure { "the plug-in refused its own layout" };

    print ("prepared at " + juce::String (setup.sampleRate) + " Hz, block " + juce::String (setup.blockSize)
           + ", tempo " + juce::String (setup.tempoBpm) + " bpm, " + (setup.playing ? "playing" : "stopped"));

    if (arguments.has ("--state"))
        applyStateFile (*plugin, arguments.get ("--state"));

    applySettings (*plugin, arguments.settings);

    auto input = readSource (hasInput ? arguments.get ("--in") : arguments.get ("--signal"), hasSignal,
                             plugin->getNumMainInputChannels(), setup.sampleRate, arguments, "input");

    juce::AudioBuffer<float> sidechain;
    const auto hasSidechain = arguments.has ("--sidechain");

    if (hasSidechain)
    {
        const auto& text = arguments.get ("--sidechain");
        auto sidechainArguments = arguments;
        sidechainArguments.values.set ("--seconds",
                                       juce::String ((double) input.getNumSamples() / setup.sampleRate, 9));
        sidechain =
            readSource (text, CvTestSignal::isSignalName (text), juce::jmax (1, plugin->getNumSidechainChannels()),
                        setup.sampleRate, sidechainArguments, "sidechain");

        if (plugin->getNumSidechainChannels() == 0)
            print ("sidechain ignored: the plug-in has no sidechain bus");
    }

    const auto bypassed = arguments.flags.contains ("--bypass");

    if (arguments.has ("--preroll"))
    {
        double prerollSeconds = 0.0;

        try
        {
            prerollSeconds = parseNumber (arguments.get ("--preroll"), "--preroll", 0.0, 60.0);
        }
        catch (const std::invalid_argument& error)
        {
            throw UsageError { error.what() };
        }

        const auto numSamples = (int) std::llround (prerollSeconds * setup.sampleRate);
        juce::AudioBuffer<float> silence (input.getNumChannels(), numSamples);
        silence.clear();
        plugin->render (silence, nullptr, bypassed);
        print ("pre-rolled " + juce::String (numSamples) + " samples of silence");
    }

    const auto output = plugin->render (input, hasSidechain ? &sidechain : nullptr, bypassed);

    int numNonFinite = 0;

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            if (! std::isfinite (output.getSample (channel, i)))
                ++numNonFinite;

    print ("rendered " + juce::String (output.getNumSamples()) + " samples in blocks of "
           + juce::String (setup.blockSize) + (bypassed ? " through the host bypass" : ""));

    auto printLevels = [this] (const juce::AudioBuffer<float>& buffer, const juce::String& name)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            print (name + " channel " + juce::String (channel) + ": peak "
                   + formatDb (buffer.getMagnitude (channel, 0, buffer.getNumSamples())) + ", rms "
                   + formatDb (buffer.getRMSLevel (channel, 0, buffer.getNumSamples())));
    };

    printLevels (input, "input");
    printLevels (output, "output");
    print (describeGainAgainstInput (input, output, plugin->getInstance().getLatencySamples(), setup.sampleRate));

    if (const auto tail = describeTail (input, output, setup.sampleRate); tail.isNotEmpty())
        print (tail);

    if (numNonFinite > 0)
        print ("warning: " + juce::String (numNonFinite) + " output samples are not finite");

    int bitsPerSample = 32;

    if (arguments.has ("--bits"))
    {
        bitsPerSample = arguments.get ("--bits").getIntValue();

        if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
            throw UsageError { "--bits must be 16, 24 or 32" };
    }

    juce::String error;
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.get ("--out"));

    if (! CvAudioFile::write (outFile, output, setup.sampleRate, error, bitsPerSample))
        throw Failure { error };

    print ("wrote " + outFile.getFullPathName() + " (" + juce::String (output.getNumChannels()) + " channels, "
           + juce::String (bitsPerSample) + " bit)");
    return 0;
}

int CvHostTool::runStateGet (const Arguments& arguments)
{
    const auto toFile = arguments.has ("--out");
    logToStandardError = ! toFile;

    auto setup = readSetup (arguments, 48000.0);
    auto plugin = loadPlugin (arguments.positional[2], setup.sampleRate, setup.blockSize);
    plugin->prepare (setup);

    if (arguments.has ("--state"))
        applyStateFile (*plugin, arguments.get ("--state"));

    applySettings (*plugin, arguments.settings);

    // Parameter changes reach the plug-in with its next block.
    juce::AudioBuffer<float> silence (plugin->getNumBufferChannels(), setup.blockSize);
    silence.clear();
    plugin->processBlock (silence);
    CvHostedPlugin::pumpMessages (50);

    auto xml = arguments.flags.contains ("--product") ? plugin->getProductStateXml() : plugin->getStateXml();

    if (xml == nullptr)
        throw Failure { "the state holds no plug-in element" };

    const auto text = xml->toString();

    if (toFile)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.get ("--out"));

        if (! file.replaceWithText (text))
            throw Failure { "cannot write " + file.getFullPathName() };

        print ("wrote state <" + xml->getTagName() + "> to " + file.getFullPathName());
    }
    else
    {
        std::cout << text << std::flush;
    }

    return 0;
}

int CvHostTool::runStateSet (const Arguments& arguments)
{
    if (arguments.positional.size() < 4)
        throw UsageError { "state set needs a plug-in and a state file" };

    auto setup = readSetup (arguments, 48000.0);
    auto plugin = loadPlugin (arguments.positional[2], setup.sampleRate, setup.blockSize);
    plugin->prepare (setup);
    applyStateFile (*plugin, arguments.positional[3]);

    if (auto product = plugin->getProductStateXml())
        print ("plug-in state <" + product->getTagName() + "> preset \"" + product->getStringAttribute ("presetName")
               + "\" version " + product->getStringAttribute ("pluginVersion"));

    print ("parameters after loading:");
    printParameters (*plugin);

    if (arguments.has ("--out"))
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments.get ("--out"));
        auto xml = plugin->getStateXml();

        if (xml == nullptr || ! file.replaceWithText (xml->toString()))
            throw Failure { "cannot write " + file.getFullPathName() };

        print ("wrote the state read back to " + file.getFullPathName());
    }

    return 0;
}

int CvHostTool::runBench (const Arguments& arguments)
{
    juce::StringArray pluginArguments;

    for (int i = 1; i < arguments.positional.size(); ++i)
        pluginArguments.add (arguments.positional[i]);

    for (const auto& uri : arguments.lv2Plugins)
        pluginArguments.add (uri.startsWithIgnoreCase ("lv2:") ? uri : "lv2:" + uri);

    if (pluginArguments.isEmpty())
        throw UsageError { "bench needs at least one plug-in" };

    auto setup = readSetup (arguments, 48000.0);
    std::vector<std::unique_ptr<CvHostedPlugin>> plugins;
    std::vector<CvHostedPlugin*> pointers;

    for (const auto& pluginArgument : pluginArguments)
    {
        plugins.push_back (loadPlugin (pluginArgument, setup.sampleRate, setup.blockSize));

        if (! plugins.back()->prepare (setup))
            throw Failure { "the plug-in refused its own layout: " + pluginArgument };

        pointers.push_back (plugins.back().get());
    }

    if (arguments.has ("--state"))
        applyStateFile (*plugins.front(), arguments.get ("--state"));

    applySettings (*plugins.front(), arguments.settings);

    int numChannels = 1;

    for (auto* plugin : pointers)
        numChannels = juce::jmax (numChannels, plugin->getNumMainInputChannels());

    auto input = readSource (arguments.has ("--signal") ? arguments.get ("--signal") : juce::String ("noise:-12"), true,
                             numChannels, setup.sampleRate, arguments, "input");

    juce::AudioBuffer<float> sidechain;
    const auto hasSidechain = arguments.has ("--sidechain");

    if (hasSidechain)
    {
        auto sidechainArguments = arguments;
        sidechainArguments.values.set ("--seconds",
                                       juce::String ((double) input.getNumSamples() / setup.sampleRate, 9));
        sidechain =
            readSource (arguments.get ("--sidechain"), CvTestSignal::isSignalName (arguments.get ("--sidechain")), 2,
                        setup.sampleRate, sidechainArguments, "sidechain");
    }

    print ("timing blocks of " + juce::String (setup.blockSize) + " at " + juce::String (setup.sampleRate) + " Hz"
           + (pointers.size() > 1 ? ", plug-ins interleaved block by block" : ""));

    const auto results = CvPluginBenchmark::run (pointers, input, hasSidechain ? &sidechain : nullptr);

    for (size_t i = 0; i < results.size(); ++i)
    {
        const auto& result = results[i];
        print (result.name + ": " + juce::String (result.getCpuPerAudioSecond(), 6)
               + " CPU seconds per second of audio (" + juce::String (result.cpuSeconds, 4) + " s for "
               + juce::String (result.audioSeconds, 3) + " s, " + juce::String (result.numBlocks) + " blocks)");
    }

    for (size_t i = 1; i < results.size(); ++i)
    {
        const auto other = results[i].getCpuPerAudioSecond();
        print (
            "ratio " + results.front().name + " / " + results[i].name + ": "
            + (other > 0.0 ? juce::String (results.front().getCpuPerAudioSecond() / other, 3) : juce::String ("n/a")));
    }

    return 0;
}

int CvHostTool::runSnapshot (const Arguments& arguments)
{
    if (! arguments.has ("--out"))
        throw UsageError { "snapshot needs --out" };

    int waitMilliseconds = 1000;
    std::optional<int> scaleItem;

    try
    {
        if (arguments.has ("--wait"))
            waitMilliseconds = (int) parseNumber (arguments.get ("--wait"), "--wait", 0.0, 60000.0);

        if (arguments.has ("--scale"))
        {
            // 1, 1.25, ... 2: the items of the interface-scale option.
            const auto scale = parseNumber (arguments.get ("--scale"), "--scale", 1.0, 2.0);
            const auto item = (scale - 1.0) / 0.25;

            if (std::abs (item - std::round (item)) > 1.0e-6)
                throw std::invalid_argument ("--scale must be 1, 1.25, 1.5, 1.75 or 2");

            scaleItem = (int) std::round (item);
        }
    }
    catch (const std::invalid_argument& error)
    {
        throw UsageError { error.what() };
    }

    CvEditorWindow::ignoreDisplayErrors();
    const auto setup = readSetup (arguments, 48000.0);
    const auto& pluginArgument = arguments.positional[1];

    auto options = readProductOptions (arguments);

    if (scaleItem.has_value())
        options.insert (options.begin(), { "InterfaceSize", (double) *scaleItem });

    // Declared first, so that they put the options back after the plug-in,
    // which writes its options when it goes, is gone.
    const auto scopedOptions = setProductOptions (pluginArgument, options, setup);

    if (scaleItem.has_value())
        print ("interface scale " + juce::String (100 + 25 * *scaleItem) + "% for "
               + scopedOptions.front()->getProductName());

    auto plugin = loadPlugin (pluginArgument, setup.sampleRate, setup.blockSize);

    if (! plugin->prepare (setup))
        throw Failure { "the plug-in refused its own layout" };

    if (arguments.has ("--state"))
        applyStateFile (*plugin, arguments.get ("--state"));

    applySettings (*plugin, arguments.settings);

    // A few blocks, so that parameter changes arrive and modulators move.
    juce::AudioBuffer<float> silence (plugin->getNumBufferChannels(), setup.blockSize);

    for (int i = 0; i < 8; ++i)
    {
        silence.clear();
        plugin->processBlock (silence);
    }

    // With a signal, audio keeps flowing while the editor shows, so that its
    // displays move as they do in a playing host.
    std::unique_ptr<CvRealtimeAudio> audio;

    if (arguments.has ("--signal"))
    {
        auto sampleRate = setup.sampleRate;
        const auto input =
            readSource (arguments.get ("--signal"), true, juce::jmax (1, plugin->getNumMainInputChannels()), sampleRate,
                        arguments, "signal");
        juce::AudioBuffer<float> sidechain;

        if (arguments.has ("--sidechain"))
            sidechain =
                readSource (arguments.get ("--sidechain"), true, juce::jmax (1, plugin->getNumSidechainChannels()),
                            sampleRate, arguments, "sidechain");

        // Main input and sidechain side by side, in one looped source.
        const auto mainChannels = input.getNumChannels();
        juce::AudioBuffer<float> source (mainChannels + sidechain.getNumChannels(), input.getNumSamples());
        source.clear();

        for (int c = 0; c < mainChannels; ++c)
            source.copyFrom (c, 0, input, c, 0, input.getNumSamples());

        for (int c = 0; c < sidechain.getNumChannels(); ++c)
            source.copyFrom (mainChannels + c, 0, sidechain, c, 0,
                             juce::jmin (input.getNumSamples(), sidechain.getNumSamples()));

        auto processBuffer =
            std::make_shared<juce::AudioBuffer<float>> (plugin->getNumBufferChannels(), setup.blockSize);
        auto* hosted = plugin.get();
        const auto hasSidechain = sidechain.getNumChannels() > 0;

        audio = std::make_unique<CvRealtimeAudio> (
            [hosted, processBuffer, mainChannels, hasSidechain] (juce::AudioBuffer<float>& block)
            {
                juce::AudioBuffer<float> mainPart (block.getArrayOfWritePointers(), mainChannels,
                                                   block.getNumSamples());

                if (hasSidechain)
                {
                    juce::AudioBuffer<float> sidechainPart (block.getArrayOfWritePointers() + mainChannels,
                                                            block.getNumChannels() - mainChannels,
                                                            block.getNumSamples());
                    hosted->fillBlock (*processBuffer, mainPart, &sidechainPart, 0);
                }
                else
                {
                    hosted->fillBlock (*processBuffer, mainPart, nullptr, 0);
                }

                hosted->processBlock (*processBuffer);
            },
            source, setup.blockSize, setup.sampleRate);
    }

    juce::String error;
    auto window = CvEditorWindow::open (plugin->getInstance(), error);

    if (window == nullptr)
        throw Failure { error };

    CvEditorWindow::pumpMessages (waitMilliseconds);

    // The last paint draws the window whole, so that a picture of the same
    // face is the same picture whatever repaints went before.
    if (window->exposeWhole())
        CvEditorWindow::pumpMessages (exposePaintMilliseconds);

    auto image = window->capture (error);

    // An editor drawing through OpenGL on a busy software display may take
    // longer than the wait to show its first frame: until it has, a window
    // shows one colour.
    for (int extra = 0; extra < maxExtraPaintWaits && image.isValid() && CvEditorWindow::showsOneColour (image);
         ++extra)
    {
        CvEditorWindow::pumpMessages (extraPaintWaitMilliseconds);
        image = window->capture (error);
    }

    const auto bounds = window->getScreenBounds();
    window.reset();
    audio.reset();
    plugin.reset();

    if (! image.isValid())
        throw Failure { error };

    print ("editor window " + juce::String (bounds.getWidth()) + " x " + juce::String (bounds.getHeight())
           + (image.getBounds().getWidth() < bounds.getWidth() || image.getHeight() < bounds.getHeight()
                  ? " (cut to the screen)"
                  : ""));

    const auto file = writePicture (image, arguments.get ("--out"));

    // A window that never painted shows one colour.
    std::set<juce::uint32> colours;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());

    print ("wrote " + file.getFullPathName() + " (" + juce::String (image.getWidth()) + " x "
           + juce::String (image.getHeight()) + " pixels, " + juce::String ((int) colours.size()) + " colours)");
    return 0;
}

juce::File CvHostTool::writePicture (const juce::Image& image, const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        throw Failure { "cannot write " + file.getFullPathName() };

    stream.flush();
    return file;
}

int CvHostTool::runCompare (const Arguments& arguments)
{
    if (arguments.positional.size() != 3)
        throw UsageError { "compare needs two pictures" };

    auto load = [] (const juce::String& path)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (! file.existsAsFile())
            throw BadInput { "no such picture: " + file.getFullPathName() };

        auto image = juce::ImageFileFormat::loadFrom (file);

        if (! image.isValid())
            throw BadInput { "cannot read a picture from " + file.getFullPathName() };

        return image.convertedToFormat (juce::Image::ARGB);
    };

    const auto first = load (arguments.positional[1]);
    const auto second = load (arguments.positional[2]);

    auto describeSize = [] (const juce::Image& image)
    { return juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()); };

    if (first.getBounds() != second.getBounds())
    {
        print ("differ: " + describeSize (first) + " against " + describeSize (second) + " pixels");
        return 1;
    }

    // Areas left out: "x,y,w,h" rectangles, separated by spaces or semicolons.
    juce::RectangleList<int> ignored;

    auto rectangles = juce::StringArray::fromTokens (arguments.get ("--ignore"), " ;\n", "");
    rectangles.removeEmptyStrings();

    for (const auto& text : rectangles)
    {
        const auto numbers = juce::StringArray::fromTokens (text, ",", "");

        if (numbers.size() != 4 || ! text.containsOnly ("0123456789,"))
            throw UsageError { "--ignore needs x,y,w,h rectangles, not \"" + text + "\"" };

        ignored.add (
            { numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(), numbers[3].getIntValue() });
    }

    const juce::Image::BitmapData a (first, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (second, juce::Image::BitmapData::readOnly);
    juce::int64 differing = 0;
    juce::Rectangle<int> where;

    for (int y = 0; y < first.getHeight(); ++y)
    {
        for (int x = 0; x < first.getWidth(); ++x)
        {
            if (a.getPixelColour (x, y) != b.getPixelColour (x, y) && ! ignored.containsPoint ({ x, y }))
            {
                where = differing == 0 ? juce::Rectangle<int> (x, y, 1, 1)
                                       : where.getUnion (juce::Rectangle<int> (x, y, 1, 1));
                ++differing;
            }
        }
    }

    if (differing == 0)
    {
        print ("same: " + describeSize (first) + " pixels");
        return 0;
    }

    if (arguments.has ("--out"))
    {
        // The second picture faded, with every differing pixel in magenta.
        juce::Image marked (juce::Image::ARGB, first.getWidth(), first.getHeight(), false);

        for (int y = 0; y < first.getHeight(); ++y)
            for (int x = 0; x < first.getWidth(); ++x)
                marked.setPixelAt (x, y,
                                   a.getPixelColour (x, y) != b.getPixelColour (x, y)
                                           && ! ignored.containsPoint ({ x, y })
                                       ? juce::Colours::magenta
                                       : b.getPixelColour (x, y).interpolatedWith (juce::Colours::grey, 0.75f));

        writePicture (marked, arguments.get ("--out"));
    }

    print ("differ: " + juce::String (differing) + " of "
           + juce::String ((juce::int64) first.getWidth() * first.getHeight()) + " pixels, within "
           + juce::String (where.getWidth()) + " x " + juce::String (where.getHeight()) + " at ("
           + juce::String (where.getX()) + ", " + juce::String (where.getY()) + ")");
    return 1;
}

void CvHostTool::print (const juce::String& line)
{
    (logToStandardError ? std::cerr : std::cout) << line << "\n";
}
