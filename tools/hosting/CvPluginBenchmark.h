#pragma once

#include "tools/hosting/CvHostedPlugin.h"

// Times processBlock in CPU seconds of the processing thread per second of
// audio. With several plug-ins every block goes through each of them in turn,
// so they share the same machine state and their ratio is meaningful even on
// a busy machine.
class CvPluginBenchmark
{
public:
    struct Result
    {
        juce::String name;
        double cpuSeconds = 0.0;
        double audioSeconds = 0.0;
        int numBlocks = 0;

        double getCpuPerAudioSecond() const noexcept { return audioSeconds > 0.0 ? cpuSeconds / audioSeconds : 0.0; }
    };

    // The plug-ins must be prepared with the same sample rate and block size.
    // The first warmUpBlocks blocks of the input are processed untimed, then
    // the whole input is timed.
    static std::vector<Result> run (const std::vector<CvHostedPlugin*>& plugins, const juce::AudioBuffer<float>& input,
                                    const juce::AudioBuffer<float>* sidechain, int warmUpBlocks = 16);
};
