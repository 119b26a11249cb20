#pragma once

#include "tools/hosting/CvHostedPlugin.h"
#include "tools/hosting/CvScopedProductOption.h"
#include "tools/hosting/CvTestSignal.h"

#include <memory>
#include <vector>

// The corvane-host command line: info, render, state get/set, bench and
// snapshot on a VST3 bundle or an LV2 plug-in, and compare for two pictures. Results go to standard output as plain
// lines (the XML of "state get" alone when it goes there); problems go to
// standard error. Exit code 0 on success, 1 on failure, 2 on a usage error
// or an input file it cannot use.
class CvHostTool
{
public:
    int run (const juce::StringArray& arguments);

    static juce::String getUsage();

private:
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
    juce::AudioBuffer<float> readSource (const juce::String& text, bool isSignal, int numChannels, double& sampleRate,
                                         const Arguments&, const juce::String& what);

    void printParameters (CvHostedPlugin&);
    juce::File writePicture (const juce::Image&, const juce::String& path);
    void print (const juce::String& line);
    bool logToStandardError = false;
};
