#pragma once

#include "tools/hosting/CvHostedPlugin.h"
#include "tools/hosting/CvScopedProductOption.h"
#include "tools/hosting/CvTestSignal.h"

#include <memory>
#include <vector>

// The corvane-host command line: info, render, state get/set, bench and
// snapshot on a VST3 bundle or an LV2 plug-in, and compare for two pictures.
// Results go to standard output as plain lines (the XML of "state get" alone when it goes there); problems
// go to standard error. Exit code 0 on success, 1 on failure, 2 on a usage error
// or an input file it cannot use.
//
// Each command lives in a file of its own (CvHostTool<Command>.cpp); this
// class parses the words, finds the command in its table and turns what the
// command throws into a message and an exit code.
class CvHostTool
{
public:
    int run (const juce::StringArray& arguments);

    static juce::String getUsage();

    // What the commands and their helpers share.
    struct Arguments
    {
        juce::StringArray positional;
        juce::StringPairArray values;
        juce::StringArray settings;       // every --set, in order
        juce::StringArray lv2Plugins;     // every --lv2, in order
        juce::StringArray productOptions; // every --option, in order
        juce::StringArray flags;

        bool has (const juce::String& option) const { return values.containsKey (option); }
        juce::String get (const juce::String& option) const { return values[option]; }
    };

    struct UsageError
    {
        juce::String message;
    };

    struct Failure
    {
        juce::String message;
    };

    // An input file (state, audio) that cannot be used.
    struct BadInput
    {
        juce::String message;
    };

    static constexpr double minimumSampleRate = 8000.0, maximumSampleRate = 768000.0;

    // An option's number within [minimum, maximum]; a UsageError otherwise.
    static double parseNumber (const juce::String& text, const juce::String& option, double minimum, double maximum);

private:
    struct Command
    {
        const char* name;
        const char* subcommand; // "" for a command of one word
        int (CvHostTool::*perform) (const Arguments&);
        const char* usage;
    };

    // In the order the usage lists them.
    static const Command commands[];

    Arguments parse (const juce::StringArray& arguments) const;

    int runInfo (const Arguments&);
    int runRender (const Arguments&);
    int runStateGet (const Arguments&);
    int runStateSet (const Arguments&);
    int runBench (const Arguments&);
    int runSnapshot (const Arguments&);
    int runCompare (const Arguments&);

    std::unique_ptr<CvHostedPlugin> loadPlugin (const juce::String& pluginArgument, double sampleRate, int blockSize);
    CvHostedPlugin::ProcessSetup readSetup (const Arguments&, double defaultSampleRate) const;
    void applyStateFile (CvHostedPlugin&, const juce::String& path);
    void applySettings (CvHostedPlugin&, const juce::StringArray& settings);
    // --state, then every --set.
    void applyStateAndSettings (CvHostedPlugin&, const Arguments&);
    // Blocks of silence, so that parameter changes arrive and modulators move.
    static void playSilence (CvHostedPlugin&, int blockSize, int numBlocks);

    struct ProductOption
    {
        juce::String key;
        double value = 0.0;
    };

    std::vector<ProductOption> readProductOptions (const Arguments&) const;
    // Sets the options in the product's options file until the returned
    // objects go; they must outlive every instance made meanwhile.
    std::vector<std::unique_ptr<CvScopedProductOption>> setProductOptions (const juce::String& pluginArgument,
                                                                           const std::vector<ProductOption>&,
                                                                           const CvHostedPlugin::ProcessSetup&);
    // An input from a WAV file or a generated signal.
    juce::AudioBuffer<float> readSource (const juce::String& text, bool isSignal, int numChannels, double sampleRate,
                                         const Arguments&, const juce::String& what);
    // --sidechain, from a file or a signal, as long as the input.
    juce::AudioBuffer<float> readSidechain (const Arguments&, int numChannels, const juce::AudioBuffer<float>& input,
                                            double sampleRate);

    void printParameters (CvHostedPlugin&);
    juce::File writePicture (const juce::Image&, const juce::String& path);
    void print (const juce::String& line);
    void printLines (const juce::StringArray& lines);
    bool logToStandardError = false;
};
