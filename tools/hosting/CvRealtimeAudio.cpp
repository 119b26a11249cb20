/*
 * Drives a callback from its own thread at the pace of an audio device, looping the source signal.
 * Construction starts the thread and destruction stops and joins it, so the callback must stay
 * usable until then. After each block the thread publishes its total CPU time and the block count.
 */
#include "tools/hosting/CvRealtimeAudio.h"

#include "tools/hosting/CvCpuClock.h"
#include "tools/hosting/CvThreadTimes.h"

#include <chrono>

CvRealtimeAudio::CvRealtimeAudio (ProcessFunction processBlock, const juce::AudioBuffer<float>& sourceSignal,
                                  int samplesPerBlock, double rate)
    : process (std::move (processBlock)),
      source (sourceSignal),
      blockSize (samplesPerBlock),
      sampleRate (rate)
{
    thread = std::thread ([this] { run(); });

    // Once the constructor returns, the thread id is known to be set.
    while (threadId.load() == 0)
        std::this_thread::yield();
}

CvRealtimeAudio::~CvRealtimeAudio()
{
    stop = true;
    thread.join();
}

void CvRealtimeAudio::run()
{
    threadId = CvThreadTimes::getCurrentThreadId();
    const auto channels = source.getNumChannels();
    const auto length = source.getNumSamples();
    juce::AudioBuffer<float> block (channels, blockSize);
    const auto blockMilliseconds = 1000.0 * blockSize / sampleRate;
    auto next = juce::Time::getMillisecondCounterHiRes();
    int position = 0;

    while (! stop)
    {
        for (int done = 0; done < blockSize;)
        {
            const auto count = length > 0 ? juce::jmin (blockSize - done, length - position) : blockSize - done;

            for (int c = 0; c < channels; ++c)
            {
                if (length > 0)
                    block.copyFrom (c, done, source, c, position, count);
                else
                    block.clear (c, done, count);
            }

            done += count;
            // Wraps inside a block: with 1000 source samples and blocks of 512, the second block
            // takes 488, then 24 from the start.
            position = length > 0 ? (position + count) % length : 0;
        }

        process (block);
        cpuSeconds = CvCpuClock::getThreadSeconds();
        ++blocks;

        // Deadlines advance from the previous deadline, not from the wake-up, so oversleeping does
        // not accumulate; after an overrun, blocks follow without sleep until caught up.
        next += blockMilliseconds;
        const auto wait = next - juce::Time::getMillisecondCounterHiRes();

        if (wait > 0.0)
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (wait * 1000.0)));
    }
}
