/*
 * Reads Linux's own accounting for this process and for the calling thread, and gives 0 on other
 * platforms.
 */
#include "tools/hosting/CvMemoryCounters.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <cstdio>
 #include <sys/resource.h>
 #include <unistd.h>
#endif

double CvMemoryCounters::getResidentBytes()
{
#if JUCE_LINUX
    long pages = 0, resident = 0;

    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        // The second field is the resident set in pages, hence the page-size factor below; a
        // failed open or parse yields 0.
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;

        std::fclose (statm);
    }

    return (double) resident * (double) sysconf (_SC_PAGESIZE);
#else
    return 0.0;
#endif
}

long CvMemoryCounters::getThreadMinorFaults() noexcept
{
#if JUCE_LINUX
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
#else
    return 0;
#endif
}
