#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What a VST3 host reads from the module and the component besides JUCE's
// generic AudioPluginInstance view: the factory's class entries, the kind of
// each audio bus (main or auxiliary, as a DAW offers a sidechain), the program
// lists, the parameters as the edit controller describes them, and latency
// and tail straight from the processor interface.
class CvVst3Introspection
{
public:
    struct ClassInfo
    {
        juce::String classId; // 32 hex digits, bytes in TUID order
        juce::String controllerClassId;
        juce::String name;
        juce::String vendor;
        juce::String version;
        juce::String subCategories;
        juce::String sdkVersion;
        juce::String factoryVendor;
    };

    struct BusInfo
    {
        juce::String name;
        bool isInput = true;
        bool isAuxiliary = false;
        bool isDefaultActive = false;
        int channelCount = 0;
    };

    struct ParameterInfo
    {
        int id = 0;
        juce::String title;
        juce::String shortTitle;
        int stepCount = 0; // 0: continuous
        bool canAutomate = false;
        bool isBypass = false;
        bool isList = false;
    };

    struct ProgramInfo
    {
        int numProgramLists = 0;
        int numProgramsInFirstList = 0;
        juce::String firstProgramName;
    };

    // The shared library inside a bundle (Contents/<arch>-linux/<name>.so).
    static juce::File findModuleBinary (const juce::File& bundle);

    // Reads the audio effect class from the module's factory. Call it while a
    // hosted instance holds the module, so that the module was entered once.
    static std::optional<ClassInfo> readClassInfo (const juce::File& bundle);

    // The parameters as the edit controller tells a host, in its order. They
    // are read from a component and controller of their own that the module's
    // factory makes and connects, as a host does; the same precondition as
    // readClassInfo applies.
    static juce::Array<ParameterInfo> readParameters (const juce::File& bundle);

    // Empty when the instance is not a VST3 one.
    static juce::Array<BusInfo> readAudioBuses (juce::AudioPluginInstance& instance);
    static std::optional<ProgramInfo> readPrograms (juce::AudioPluginInstance& instance);

    // Straight from IAudioProcessor; -1 when the instance is not a VST3 one.
    static int readLatencySamples (juce::AudioPluginInstance& instance);
    static juce::int64 readTailSamples (juce::AudioPluginInstance& instance);
};
