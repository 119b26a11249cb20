/*
 * Runs a command-line plug-in host: the arguments are sorted into flags, values and positionals,
 * and the first positional picks a row of the command table, whose member function does the work.
 * The helpers below serve those functions: they load a plug-in, put a state and then parameter
 * settings into it, read audio sources and print. Errors travel as exceptions of several types,
 * which run() alone turns into messages and exit codes, so a helper that returns has succeeded.
 * Product options must be set before the instance meant to use them is created.
 */
#include "tools/corvane-host/CvHostTool.h"

#include "framework/processor/CvOptionsFile.h"
#include "framework/processor/CvOutsideXml.h"
#include "tools/hosting/CvAudioFile.h"

#include <iostream>
#include <limits>

namespace
{
    // Options that consume the argument after them. parse() refuses an option starting with "--"
    // that is in neither this list nor the next, so a new one must be entered here as well as in
    // the usage text.
    const juce::StringArray valueOptions { "--in",      "--signal",    "--seconds", "--out",    "--rate",  "--block",
                                           "--tempo",   "--sidechain", "--state",   "--set",    "--lv2",   "--bits",
                                           "--preroll", "--scale",     "--wait",    "--option", "--ignore" };
    // Options that stand alone. One that takes a value must not be listed here, or its value would
    // land among the positionals.
    const juce::StringArray flagOptions { "--bypass", "--stopped", "--product", "--help" };
}

//==============================================================================
const CvHostTool::Command CvHostTool::commands[] = {
    { "info", "", &CvHostTool::runInfo,
      "  info <plugin>\n"
      "      identity, buses, latency, tail, MIDI, programs and every host parameter\n" },
    { "render", "", &CvHostTool::runRender,
      "  render <plugin> (--in <file.wav> | --signal <signal>) --out <file.wav>\n"
      "         [--seconds S] [--rate HZ] [--block N] [--tempo BPM] [--stopped]\n"
      "         [--sidechain <file.wav>|<signal>] [--state <file.xml>] [--set P=V ...]\n"
      "         [--bypass] [--preroll S] [--bits 16|24|32] [--option K=V ...]\n"
      "      renders audio through the plug-in in blocks and writes the main output;\n"
      "      --preroll runs S seconds of silence first (a new instance fades its first\n"
      "      block in, and a delay clears its lines shortly after being prepared)\n" },
    { "state", "get", &CvHostTool::runStateGet,
      "  state get <plugin> [--state <file.xml>] [--set P=V ...] [--product] [--out <file.xml>]\n"
      "      prints the state the host stores (with --product: the plug-in's own element)\n" },
    { "state", "set", &CvHostTool::runStateSet,
      "  state set <plugin> <file.xml> [--out <file.xml>]\n"
      "      applies a stored state or a plug-in state element and shows the result\n" },
    { "bench", "", &CvHostTool::runBench,
      "  bench <plugin> [<plugin> ...] [--lv2 <uri> ...] [--signal <signal>] [--seconds S]\n"
      "        [--rate HZ] [--block N] [--tempo BPM] [--sidechain <file.wav>|<signal>]\n"
      "        [--state <file.xml>] [--set P=V ...]\n"
      "      CPU seconds per second of audio; several plug-ins are run block by block in\n"
      "      turn and compared with the first (--state and --set apply to the first)\n" },
    { "snapshot", "", &CvHostTool::runSnapshot,
      "  snapshot <plugin> --out <file.png> [--state <file.xml>] [--scale S] [--set P=V ...]\n"
      "           [--wait MS] [--signal <signal>] [--sidechain <signal>] [--option K=V ...]\n"
      "      opens the plug-in's editor on the current display (e.g. under xvfb-run) and\n"
      "      writes a PNG of what the screen shows of it, every child window included;\n"
      "      --scale 1|1.25|1.5|1.75|2 opens it at that interface scale (the product's\n"
      "      \"InterfaceSize\" option, put back as it was afterwards); --wait lets it\n"
      "      paint for MS milliseconds first (default 1000), and up to ten seconds more\n"
      "      while the window still shows nothing but one colour; --signal plays the signal\n"
      "      through it in real time while the editor is open, as a playing host does\n" },
    { "compare", "", &CvHostTool::runCompare,
      "  compare <a.png> <b.png> [--ignore \"x,y,w,h ...\"] [--out <file.png>]\n"
      "      says whether two pictures are the same pixel for pixel (outside the\n"
      "      rectangles ignored), and if not how many pixels differ and where (--out:\n"
      "      the second picture faded, the differing pixels in magenta); exit code 0\n"
      "      when they are the same, 1 when not\n" },
};

// Joins the usage text of each table row in table order, so a new command shows up in the help as
// soon as it has a row.
juce::String CvHostTool::getUsage()
{
    juce::String usage = "usage: corvane-host <command> ...\n"
                         "\n";

    for (const auto& command : commands)
        usage += command.usage;

    return usage
           + "\n"
             "  <plugin>   a .vst3 bundle path, or lv2:<uri>\n"
             "  <signal>   impulse[:levelDb] | sine[:frequencyHz[:levelDb]] | noise[:levelDb[:seed]] | silence\n"
             "             | drums[:bpm[:levelDb]] | phrase[:bpm[:levelDb]]\n"
             "  P=V        host parameter P (index, or exact name) set to the normalised value V (0..1)\n"
             "  defaults   --rate 48000 (or the input file's rate), --block 512, --tempo 120 (playing),\n"
             "             --seconds 1 (bench: 10), bench signal noise:-12\n";
}

// Exit codes: 2 for a wrong command line or unusable input, 1 for a failure while working,
// otherwise what the command returns (compare gives 1 when pictures differ). A UsageError also
// prints the usage; the other errors print just their message.
int CvHostTool::run (const juce::StringArray& arguments)
{
    try
    {
        const auto parsed = parse (arguments);

        // Help wins over any command given with it. Asked for, it exits with 0; shown because no
        // command was given, it exits with 2, so that a script notices the empty call.
        if (parsed.flags.contains ("--help") || parsed.positional.isEmpty())
        {
            std::cout << getUsage();
            return parsed.positional.isEmpty() && ! parsed.flags.contains ("--help") ? 2 : 0;
        }

        const auto name = parsed.positional[0];
        juce::StringArray subcommands;

        for (const auto& command : commands)
        {
            if (name != command.name)
                continue;

            // A row with an empty subcommand matches on its name alone. For the others the second
            // positional decides; a StringArray gives an empty string past its end, so "state" by
            // itself matches no row here and is reported below.
            if (*command.subcommand == 0 || parsed.positional[1] == command.subcommand)
                return (this->*command.perform) (parsed);

            // Gathers the choices for the message: "state" alone, or "state foo", ends as: state
            // needs "get" or "set".
            subcommands.add ("\"" + juce::String (command.subcommand) + "\"");
        }

        // A non-empty list means the name was known and just the subcommand was wrong, which
        // deserves a better message than an unknown command.
        if (! subcommands.isEmpty())
            throw UsageError { name + " needs " + subcommands.joinIntoString (" or ") };

        throw UsageError { "unknown command \"" + name + "\"" };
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
        // std::bad_alloc derives from std::exception, so its handler has to stand before the
        // general one to give this message.
        std::cerr << "corvane-host: out of memory\n";
        return 1;
    }
    catch (const std::exception& error)
    {
        std::cerr << "corvane-host: " << error.what() << "\n";
        return 1;
    }
}

// Sorts the arguments without judging their values; numbers and names are checked later by whoever
// uses them. Options and positionals may be mixed freely, and positional 0 is the command name.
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

            // The next argument is taken whatever it looks like, so a value may start with a dash.
            // Advancing i here keeps the loop from reading it a second time as an argument of its
            // own.
            const auto& value = arguments[++i];

            // These three may be repeated, so each use is added to a list in command-line order.
            // The other options are stored under their own name.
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
            // Just the double dash marks an option: an argument such as "-x" goes on to the
            // positionals.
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
double CvHostTool::parseNumber (const juce::String& text, const juce::String& option, double minimum, double maximum)
{
    const auto trimmed = text.trim();

    // getDoubleValue() reads text that is no number as 0, so letters are refused before it is
    // called. This also keeps out words such as "nan" and "inf", while exponents such as 1e3 pass.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-0123456789.eE"))
        throw UsageError { option + " needs a number, not \"" + text + "\"" };

    const auto value = trimmed.getDoubleValue();

    // Both limits are allowed values. The test is written as a negated "inside", so a NaN, for
    // which every comparison is false, would be refused too.
    if (! (value >= minimum && value <= maximum))
        throw UsageError { option + " must lie between " + juce::String (minimum) + " and " + juce::String (maximum) };

    return value;
}

// Fills in the defaults for whatever the command line leaves out. The caller supplies the default
// rate, since it may come from an input file.
CvHostedPlugin::ProcessSetup CvHostTool::readSetup (const Arguments& arguments, double defaultSampleRate) const
{
    CvHostedPlugin::ProcessSetup setup;
    setup.sampleRate = arguments.has ("--rate")
                           ? parseNumber (arguments.get ("--rate"), "--rate", minimumSampleRate, maximumSampleRate)
                           : defaultSampleRate;
    // The range is checked before the cast drops the fraction: 512.7 becomes 512, and 0.5 is
    // refused instead of turning into a block of 0 samples.
    setup.blockSize =
        arguments.has ("--block") ? (int) parseNumber (arguments.get ("--block"), "--block", 1.0, 65536.0) : 512;
    setup.tempoBpm = arguments.has ("--tempo") ? parseNumber (arguments.get ("--tempo"), "--tempo", 1.0, 999.0) : 120.0;
    setup.playing = ! arguments.flags.contains ("--stopped");
    return setup;
}

// Never returns null: a failed load is thrown with the loader's own error text, so callers may use
// the result without checking. The caller owns the plug-in.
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

// Takes the file through checks of rising depth: size and kind, nesting, XML syntax, then content.
// What is wrong with the file is thrown as BadInput (exit code 2); a plug-in that will not take it
// is a Failure (exit code 1).
void CvHostTool::applyStateFile (CvHostedPlugin& plugin, const juce::String& path)
{
    // getChildFile() returns an absolute path as it is, so relative and absolute paths both work.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    juce::String text;
    const auto read = CvOutsideXml::readFile (file, (size_t) CvOutsideXml::maxFileBytes, text);

    if (read == CvOutsideXml::FileText::missing)
        throw BadInput { "no such state file: " + file.getFullPathName() };

    if (read == CvOutsideXml::FileText::refused)
        throw BadInput { "cannot read " + file.getFullPathName() + ": states are regular files of at most "
                         + juce::String (CvOutsideXml::maxFileBytes / 1024) + " KiB" };

    // Must come before the parse: the XML parser recurses once per level, so text nested deeply
    // enough could exhaust the stack before any check on the parsed tree could run.
    if (! CvOutsideXml::isNestingWithin (text))
        throw BadInput { "cannot read " + file.getFullPathName()
                         + ": it is not XML as states are written, or it nests "
                           "elements deeper than "
                         + juce::String (CvOutsideXml::maxNestingDepth) + " levels" };

    auto xml = CvOutsideXml::parse (text);

    if (xml == nullptr)
        throw BadInput { "cannot read XML from " + file.getFullPathName() };

    // An empty text means the state can be used; otherwise it says what is wrong and becomes part
    // of the message.
    const auto problem = CvHostedPlugin::checkStateXml (*xml);

    if (problem.isNotEmpty())
        throw BadInput { "cannot use the state in " + file.getFullPathName() + ": " + problem };

    if (! plugin.setStateXml (*xml))
        throw Failure { "cannot apply the state in " + file.getFullPathName() };

    // Lets messages posted while the state was applied be delivered before going on.
    CvHostedPlugin::pumpMessages (50);

    // A rack is rebuilt by a posted message, on a busy machine later than
    // the pause above: handed over again, the plug-in's own element is waited
    // for until it is, so that what follows (blocks played, a picture taken)
    // always finds the rack the state holds.
    const auto product = CvHostedPlugin::unwrapProductStateXml (*xml);
    // Without an element to unwrap, the file's root is taken as the plug-in's own element. The
    // pointer does not own what it points to: product and xml must both live until the last use
    // below.
    const auto* productState = product != nullptr ? product.get() : xml.get();

    // Just a state with a "modulation" child is handed over a second time; for others the pause
    // above is all the waiting there is.
    if (productState->getChildByName ("modulation") != nullptr && ! plugin.setProductStates ({ productState }))
        throw Failure { "the plug-in did not rebuild the rack in " + file.getFullPathName() };
    print ("applied state <" + xml->getTagName() + "> from " + file.getFullPathName());
}

// Reads all the options before any is put into effect, so a malformed one is refused while the
// product's options are still untouched.
std::vector<CvHostTool::ProductOption> CvHostTool::readProductOptions (const Arguments& arguments) const
{
    std::vector<ProductOption> options;

    for (const auto& text : arguments.productOptions)
    {
        const auto key = text.upToFirstOccurrenceOf ("=", false, false).trim();

        // Without a "=", upToFirstOccurrenceOf() returns the whole text, so the key alone would
        // look valid; the sign has to be tested for separately.
        if (! text.contains ("=") || key.isEmpty())
            throw UsageError { "--option needs K=V, not \"" + text + "\"" };

        options.push_back (
            { key, parseNumber (text.fromFirstOccurrenceOf ("=", false, false), "--option " + key, -1.0e6, 1.0e6) });
    }

    return options;
}

// The caller must hold on to the returned objects for as long as the options should apply, and
// load the plug-in it wants to see them after this call.
std::vector<std::unique_ptr<CvScopedProductOption>>
CvHostTool::setProductOptions (const juce::String& pluginArgument, const std::vector<ProductOption>& options,
                               const CvHostedPlugin::ProcessSetup& setup)
{
    std::vector<std::unique_ptr<CvScopedProductOption>> scoped;

    // Returning early spares the common case without options the extra instance made below.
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

        // If a later key turns out to be unknown, the exception destroys the objects gathered so
        // far along with the vector.
        scoped.push_back (std::make_unique<CvScopedProductOption> (productName, option.key, option.value));
        print ("option " + option.key + " = " + juce::String (option.value) + " for " + productName);
    }

    return scoped;
}

// Writes a PNG, replacing any file already at the path, and returns the resolved file so that the
// caller can name it.
juce::File CvHostTool::writePicture (const juce::Image& image, const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    // A FileOutputStream opens an existing file at its end, so without the deletion the new
    // picture would be appended to the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        throw Failure { "cannot write " + file.getFullPathName() };

    stream.flush();
    return file;
}

// Settings are applied one by one in command-line order: a later one for the same parameter wins,
// and those before a faulty one have already reached the plug-in when it throws.
void CvHostTool::applySettings (CvHostedPlugin& plugin, const juce::StringArray& settings)
{
    for (const auto& setting : settings)
    {
        // The first "=" splits the text: "3=0.5" sets parameter 3 to 0.5. A parameter with "=" in
        // its name, or with a name made of digits alone, therefore has to be given by its index.
        const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = setting.fromFirstOccurrenceOf ("=", false, false).trim();

        if (! setting.contains ("=") || name.isEmpty())
            throw UsageError { "--set needs P=V, not \"" + setting + "\"" };

        // More digits than any index has would wrap round into one.
        auto index = ! name.containsOnly ("0123456789") ? plugin.findParameter (name)
                     : name.length() <= 9               ? name.getIntValue()
                                                        : -1;
        // Nine digits stay below the int limit of 2147483647, so 999999999 is looked up as it
        // stands, while a tenth digit gives -1.
        auto* parameter = plugin.getParameter (index);

        if (parameter == nullptr)
            throw UsageError { "no host parameter \"" + name + "\" (see info)" };

        const auto value = parseNumber (valueText, "--set " + name, 0.0, 1.0);
        plugin.setParameter (index, (float) value);
        print ("set [" + juce::String (index) + "] " + parameter->getName (1024) + " = " + juce::String (value, 6)
               + " (\"" + parameter->getText ((float) value, 1024) + "\")");
    }
}

// The state goes first so that --set changes single values on top of it; the other way round the
// state could overwrite them.
void CvHostTool::applyStateAndSettings (CvHostedPlugin& plugin, const Arguments& arguments)
{
    if (arguments.has ("--state"))
        applyStateFile (plugin, arguments.get ("--state"));

    applySettings (plugin, arguments.settings);
}

// Runs numBlocks blocks of silence through the plug-in and drops what comes out, which moves its
// internal state on.
void CvHostTool::playSilence (CvHostedPlugin& plugin, int blockSize, int numBlocks)
{
    juce::AudioBuffer<float> silence (plugin.getNumBufferChannels(), blockSize);

    for (int i = 0; i < numBlocks; ++i)
    {
        // processBlock() works in place, so the buffer holds the last output by now; without
        // clearing, that output would be fed back in as input.
        silence.clear();
        plugin.processBlock (silence);
    }
}

// Gives the audio for an input or sidechain, generated or read from a file. The channel count
// asked for shapes a generated signal, whereas a file keeps its own, so callers must not assume
// that the two agree.
juce::AudioBuffer<float> CvHostTool::readSource (const juce::String& text, bool isSignal, int numChannels,
                                                 double sampleRate, const Arguments& arguments,
                                                 const juce::String& what)
{
    // With no --seconds the length is 10 s for bench and 1 s for other commands. A file ignores
    // this default and is used whole.
    const auto seconds = arguments.has ("--seconds")
                             ? parseNumber (arguments.get ("--seconds"), "--seconds", 0.0, 3600.0)
                             : (arguments.positional[0] == "bench" ? 10.0 : 1.0);

    // Tested in double, before the casts to int below, since converting a value outside int's
    // range is undefined. An hour at 48000 Hz is 172800000 samples, well inside.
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
        // A plug-in without input channels still gets a signal of one channel, never an empty
        // buffer.
        return signal.generate (juce::jmax (1, numChannels), numSamples, sampleRate);
    }

    juce::AudioBuffer<float> buffer;
    double fileSampleRate = 0.0;
    juce::String error;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);

    if (! CvAudioFile::read (file, buffer, fileSampleRate, error))
        throw BadInput { error };

    // Up to half a hertz of difference is let through, so a rate that was rounded somewhere still
    // matches.
    if (std::abs (fileSampleRate - sampleRate) > 0.5)
        throw BadInput { file.getFullPathName() + " is at " + juce::String (fileSampleRate)
                         + " Hz but the plug-in runs at " + juce::String (sampleRate) + " Hz (no resampling)" };

    // An explicit length cuts the file or pads it with silence: 2 s at 48000 Hz with --seconds 3
    // becomes 144000 samples, the last 48000 of them zero. The first flag keeps the content, the
    // second clears the added part.
    if (arguments.has ("--seconds"))
        buffer.setSize (buffer.getNumChannels(), (int) std::llround (seconds * sampleRate), true, true);

    print (what + ": " + file.getFullPathName() + ", " + juce::String (buffer.getNumChannels()) + " channels, "
           + juce::String (buffer.getNumSamples()) + " samples");
    return buffer;
}

// Makes the sidechain as long as the input by passing the input's length on as --seconds, in a
// copy so that the caller's arguments stay as they were.
juce::AudioBuffer<float> CvHostTool::readSidechain (const Arguments& arguments, int numChannels,
                                                    const juce::AudioBuffer<float>& input, double sampleRate)
{
    const auto text = arguments.get ("--sidechain");
    auto sidechainArguments = arguments;
    // Nine decimals are enough for the rounding in readSource() to find the same count again:
    // 22051 samples at 44100 Hz give 0.500022676 s, and that gives 22051.
    sidechainArguments.values.set ("--seconds", juce::String ((double) input.getNumSamples() / sampleRate, 9));
    // A text that is not a signal name is taken as the path of a file.
    return readSource (text, CvTestSignal::isSignalName (text), numChannels, sampleRate, sidechainArguments,
                       "sidechain");
}

//==============================================================================
void CvHostTool::printParameters (CvHostedPlugin& plugin)
{
    // Compared by pointer below; for a plug-in without a bypass parameter this is null and no line
    // gets the mark.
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

// With logToStandardError set, these lines stay out of standard output, so it can carry a result
// of its own.
void CvHostTool::print (const juce::String& line)
{
    (logToStandardError ? std::cerr : std::cout) << line << "\n";
}

// Goes through print(), so the choice of stream holds here too.
void CvHostTool::printLines (const juce::StringArray& lines)
{
    for (const auto& line : lines)
        print (line);
}
