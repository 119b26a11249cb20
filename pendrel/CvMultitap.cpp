#include "pendrel/CvMultitap.h"

#include "gam/Domain.h"

CvMultitap::CvMultitap (double maxSeconds, int numTaps, gam::Delay::Interpolation interpolation)
    : maxDelaySeconds (maxSeconds),
      line (maxSeconds, interpolation),
      tapOffsets ((size_t) numTaps, 0u),
      bufferSize ((uint32_t) line.getSize())
{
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
}
