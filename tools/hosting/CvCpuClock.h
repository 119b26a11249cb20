#pragma once

// CPU time consumed by the calling thread, in seconds. Benchmarks use it
// instead of wall-clock time so that a busy machine does not inflate the cost
// of a block.
class CvCpuClock
{
public:
    static double getThreadSeconds() noexcept;
};
