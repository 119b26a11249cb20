#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <thread>

// Plays blocks at the pace of real time on a thread of its own, as a host's
// audio thread does while an editor is open: each block is cut from a looped
// source and handed to the process function, until this is destroyed. It
// also keeps the CPU time its thread has used, for benchmarks.
class CvRealtimeAudio
{
public:
    using ProcessFunction = std::function<void (juce::AudioBuffer<float>&)>;

    // The source is copied; its channels are the blocks' channels.
    CvRealtimeAudio (ProcessFunction process, const juce::AudioBuffer<float>& source, int blockSize, double sampleRate);
    ~CvRealtimeAudio();

    int getThreadId() const noexcept { return threadId.load(); }
    double getCpuSeconds() const noexcept { return cpuSeconds.load(); }
    int getBlocks() const noexcept { return blocks.load(); }

private:
    void run();

    ProcessFunction process;
    juce::AudioBuffer<float> source;
    const int blockSize;
    const double sampleRate;
    std::atomic<bool> stop { false };
    std::atomic<int> threadId { 0 };
    std::atomic<double> cpuSeconds { 0.0 };
    std::atomic<int> blocks { 0 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (CvRealtimeAudio)
};
