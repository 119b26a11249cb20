#pragma once

#include <juce_core/juce_core.h>

#include <map>

// The CPU time each thread of this process has used so far, by thread id,
// with the thread's name; read from /proc on Linux (empty elsewhere).
class CvThreadTimes
{
public:
    struct Thread
    {
        juce::String name;
        double cpuSeconds = 0.0;
        // Times the thread went to sleep and woke again: a measure of its
        // cost that does not depend on how dear a thread switch is on the
        // machine at hand.
        juce::int64 wakeUps = 0;
    };

    static std::map<int, Thread> read();
    // The calling thread's id as /proc names it.
    static int getCurrentThreadId();
    static int getProcessId();
};
