/*
 * Runs the plug-ins in lockstep over one input, on the calling thread. An untimed pass comes
 * first, then a timed one that restarts at sample 0 with whatever state the plug-ins have built
 * up. Block size and sample rate come from the first plug-in and apply to all of them.
 */
#include "tools/hosting/CvPluginBenchmark.h"

#include "tools/hosting/CvCpuClock.h"

std::vector<CvPluginBenchmark::Result> CvPluginBenchmark::run (const std::vector<CvHostedPlugin*>& plugins,
                                                               const juce::AudioBuffer<float>& input,
                                                               const juce::AudioBuffer<float>* sidechain,
                                                               int warmUpBlocks)
{
    std::vector<Result> results (plugins.size());

    if (plugins.empty())
        return results;

    const auto blockSize = juce::jmax (1, plugins.front()->getSetup().blockSize);
    const auto sampleRate = plugins.front()->getSetup().sampleRate;
    const auto totalSamples = input.getNumSamples();

    std::vector<juce::AudioBuffer<float>> blocks;

    for (size_t i = 0; i < plugins.size(); ++i)
    {
        results[i].name = plugins[i]->getDescription().name;
        blocks.emplace_back (plugins[i]->getNumBufferChannels(), blockSize);
    }

    auto processPass = [&] (int numSamplesToProcess, bool timed)
    {
        for (int start = 0; start < numSamplesToProcess; start += blockSize)
        {
            const auto numSamples = juce::jmin (blockSize, numSamplesToProcess - start);

            for (size_t i = 0; i < plugins.size(); ++i)
            {
                auto& block = blocks[i];
                // The last block may be short: 1000 samples in blocks of 512 give 512 and 488.
                // Avoiding reallocation keeps the full-size storage for the next pass.
                block.setSize (block.getNumChannels(), numSamples, false, false, true);
                plugins[i]->fillBlock (block, input, sidechain, start);

                // Read after fillBlock so that copying the input is not counted.
                const auto before = CvCpuClock::getThreadSeconds();
                plugins[i]->processBlock (block);
                const auto after = CvCpuClock::getThreadSeconds();

                if (timed)
                {
                    results[i].cpuSeconds += after - before;
                    results[i].audioSeconds += (double) numSamples / sampleRate;
                    ++results[i].numBlocks;
                }
            }
        }
    };

    // The warm-up is capped at the input's length; 16 blocks of 512 ask for 8192 samples.
    processPass (juce::jmin (totalSamples, warmUpBlocks * blockSize), false);
    processPass (totalSamples, true);
    return results;
}
