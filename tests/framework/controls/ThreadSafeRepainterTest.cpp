/*
 * Checks that repaint requests made on another thread arrive through the message loop, and that a
 * request is dropped once its component is gone.
 */
#include "framework/controls/CvThreadSafeRepainter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    struct CountingRepainter : CvThreadSafeRepainter
    {
        void handleMessage (const juce::Message& message) override
        {
            ++deliveries;
            CvThreadSafeRepainter::handleMessage (message);
        }

        int deliveries = 0;
    };
} // namespace

TEST (ThreadSafeRepainter, RequestsFromAnotherThreadAreEachDelivered)
{
    CountingRepainter repainter;
    repainter.setSize (10, 10);

    std::thread audio (
        [&repainter]
        {
            for (int i = 0; i < 10; ++i)
                repainter.repaintFromAnyThread();
        });
    // Joined first, so all ten requests are made before the loop runs; merging them would give
    // fewer deliveries.
    audio.join();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (repainter.deliveries, 10);
}

TEST (ThreadSafeRepainter, ARequestForADeletedComponentIsDropped)
{
    int deliveries = 0;

    {
        struct Probe : CvThreadSafeRepainter
        {
            explicit Probe (int& d)
                : count (d)
            {
            }
            void handleMessage (const juce::Message&) override { ++count; }
            // Refers to a counter outside the probe, which can still be read after the probe is
            // destroyed.
            int& count;
        } probe (deliveries);

        // The loop has not run yet, so this request is still pending when the probe dies.
        probe.repaintFromAnyThread();
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (deliveries, 0);
}
