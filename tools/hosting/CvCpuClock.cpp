/*
 * Reads the calling thread's CPU clock and joins seconds and nanoseconds.
 */
#include "tools/hosting/CvCpuClock.h"

#include <time.h>

double CvCpuClock::getThreadSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}
