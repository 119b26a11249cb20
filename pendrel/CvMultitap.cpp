#include "pendrel/CvMultitap.h"

#include "gam/Domain.h"

#include <algorithm>

CvMultitap::CvMultitap (double maxSeconds, int numTaps, gam::Delay::Interpolation interpolation)
    : maxDelaySeconds (maxSeconds),
      line (maxSeconds, interpolation),
      tapOffsets ((size_t) numTaps, 0u),
      bufferSize ((uint32_t) line.getSize()),
      zeroWrites (bufferSize)
{
}

void CvMultitap::writeZeros (int count) noexcept
{
    static constexpr float zeros[256] {};

    for (int done = 0; done < count;)
    {
        const auto n = std::min (count - done, 256);
        writeRun (zeros, n);
        done += n;
    }
}

void CvMultitap::prepare()
{
    const auto rate = gam::Domain::getSampleRate();

    if (rate == line.getPreparedSampleRate())
        return;

    // A new line rather than a resized one, so that a lower rate also gives
    // the memory of a larger buffer back.
    line = gam::Delay (maxDelaySeconds, line.getInterpolation());
    bufferSize = (uint32_t) line.getSize();
    samplesSinceClear = 0;
    zeroWrites = bufferSize;
}

void CvMultitap::clear() noexcept
{
    if (samplesSinceClear >= bufferSize)
    {
        line.clear();
    }
    else if (samplesSinceClear > 0)
    {
        // Rewrite the most recent samples with zeros, ending where the write
        // phase stands now.
        const auto writePhase = line.getWritePhase();
        line.setWritePhase (writePhase - samplesSinceClear * line.getPhaseUnitsPerSample());

        for (uint32_t i = 0; i < samplesSinceClear; ++i)
            line.write (0.0f);
    }

    samplesSinceClear = 0;
    zeroWrites = bufferSize;
}
