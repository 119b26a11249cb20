#pragma once

// What the kernel counts of this process's memory: its resident set and the
// minor page faults a thread has taken (a first write to a page that is not
// yet, or no longer, the process's own). Linux; elsewhere both read 0.
class CvMemoryCounters
{
public:
    static double getResidentBytes();
    static long getThreadMinorFaults() noexcept;
};
