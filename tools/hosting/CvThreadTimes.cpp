#include "tools/hosting/CvThreadTimes.h"

#if JUCE_LINUX
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

std::map<int, CvThreadTimes::Thread> CvThreadTimes::read()
{
    std::map<int, Thread> threads;

#if JUCE_LINUX
    const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto tid = entry.getFile().getFileName().getIntValue();

        if (tid <= 0)
            continue;

        Thread thread;
        thread.name = entry.getFile().getChildFile ("comm").loadFileAsString().trim();

        // schedstat's first field is the time on a CPU in nanoseconds; where
        // the kernel keeps none, stat's user and system times in clock ticks.
        const auto schedstat = entry.getFile().getChildFile ("schedstat").loadFileAsString().trim();

        if (schedstat.isNotEmpty())
        {
            thread.cpuSeconds = schedstat.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue() * 1.0e-9;
        }
        else
        {
            // The name sits in brackets and may hold blanks; utime and stime
            // are the 12th and 13th fields after it.
            const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
            const auto fields =
                juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

            if (fields.size() < 13)
                continue;

            thread.cpuSeconds = (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / ticksPerSecond;
        }

        for (const auto& line :
             juce::StringArray::fromLines (entry.getFile().getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                thread.wakeUps = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

        threads[tid] = thread;
    }
#endif

    return threads;
}

int CvThreadTimes::getCurrentThreadId()
{
#if JUCE_LINUX
    return (int) syscall (SYS_gettid);
#else
    return 0;
#endif
}

int CvThreadTimes::getProcessId()
{
#if JUCE_LINUX
    return (int) getpid();
#else
    return 0;
#endif
}
