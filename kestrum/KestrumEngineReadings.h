#pragma once

#include "framework/dsp/CvDecibels.h"

#include <array>
#include <atomic>

/**
    What the dynamics engine shows its displays: the gain it applies, the
    detector and processed-signal levels, the four input and output meters,
    the threshold in force and the make-up formula.

    The audio thread writes them once per block, each as a single atomic word;
    the visualiser's and meters' timer threads and the editor's timer read them
    without a lock. A reader may see two consecutive blocks mixed, never a
    value half written.
*/
class KestrumEngineReadings
{
public:
    // The levels, linear (0 reads -120 dB).
    enum Level
    {
        detector = 0,
        processed,
        inputLeft,
        inputRight,
        outputLeft,
        outputRight,
        numLevels
    };

    // Audio thread.
    void setLevel (Level level, double gain) noexcept { levels[(size_t) level].store ((float) gain, order); }
    void setGainDb (double db) noexcept { gainDb.store ((float) db, order); }
    void setThresholdDb (double db) noexcept { thresholdDb.store ((float) db, order); }
    void setRawMakeupGain (double gain) noexcept { rawMakeupGain.store ((float) gain, order); }

    // Any thread.
    float getLevel (Level level) const noexcept { return levels[(size_t) level].load (order); }
    double getLevelDb (Level level) const noexcept { return CvDecibels::gainToDb (getLevel (level)); }
    float getGainDb() const noexcept { return gainDb.load (order); }
    float getThresholdDb() const noexcept { return thresholdDb.load (order); }
    float getRawMakeupGain() const noexcept { return rawMakeupGain.load (order); }

private:
    // Each value stands alone; nothing is read in an order with another.
    static constexpr auto order = std::memory_order_relaxed;
    static_assert (std::atomic<float>::is_always_lock_free, "the audio thread must never wait to publish");

    std::array<std::atomic<float>, numLevels> levels {};
    std::atomic<float> gainDb { 0.0f };
    std::atomic<float> thresholdDb { 0.0f };
    std::atomic<float> rawMakeupGain { 1.0f };
};
