#pragma once

#include "framework/controls/CvThreadSafeRepainter.h"
#include "kestrum/KestrumEngineReadings.h"

#include <array>
#include <atomic>

class CvColourScheme;

/**
    A vertical level meter with peak hold, one bar (mono) or two (stereo), on
    the 80 dB scale of the visualiser and at its zoom.

    It samples two of the engine's published levels every 30 ms on a timer
    thread (its own, or the visualiser's, which clocks the editor's meters)
    and only asks for repaints from there; painting, the stereo flag and the
    zoom belong to the message thread. The levels it shows cross between
    the threads as atomic words.
*/
class KestrumMeter : public CvThreadSafeRepainter, public juce::HighResolutionTimer
{
public:
    static constexpr int tickMilliseconds = 30;
    // 2.19 s of hold, then about 14.5 dB per second of fall on the 80 dB scale.
    static constexpr int holdTicks = 73;
    static constexpr float fallPerTick = 0.00545f;
    static constexpr juce::uint32 outputBarColour = 0xffff1493; // deep pink
    static constexpr float barAlpha = 0.8f;
    static constexpr float heldLineThickness = 2.0f;

    enum Side
    {
        left = 0,
        right
    };

    // Starts sampling at once.
    KestrumMeter (CvColourScheme* scheme, const KestrumEngineReadings& readings, KestrumEngineReadings::Level leftLevel,
                  KestrumEngineReadings::Level rightLevel);
    ~KestrumMeter() override;

    // Message thread.
    void setStereo (bool shouldBeStereo);
    bool isStereo() const noexcept { return stereo; }
    void setZoom (float zoom);
    float getZoom() const noexcept { return zoomFactor; }
    bool isOutputMeter() const noexcept { return outputMeter; }

    // Any thread: 0..1 on the 80 dB scale (1 is 0 dB); the held level may
    // fall below 0 and is clipped where drawn.
    float getCurrentLevel (Side side) const noexcept { return current[(size_t) side].load (std::memory_order_relaxed); }
    float getHeldLevel (Side side) const noexcept { return held[(size_t) side].load (std::memory_order_relaxed); }

    // One 30 ms step, on whichever thread clocks the meter: its own timer
    // thread, or the visualiser's when that clocks it. True when the meter
    // now draws differently and wants a repaint.
    bool step() noexcept;

    // Its own timer thread (or a test with the timer stopped): a step, and a
    // repaint when it moved.
    void hiResTimerCallback() override;

    void paint (juce::Graphics& g) override;

    // A level in dB as the meters and the visualiser place it: 0..1 over
    // -80..0 dB.
    static float toScale (double levelDb) noexcept;

    // The height of a 0..1 level in a component of height h at a zoom.
    static float levelToY (float level, float zoom, float height) noexcept;

private:
    // True when the side now draws differently.
    bool stepSide (Side side, double levelDb) noexcept;

    // Below this the held line lies under the bottom edge at every zoom.
    static constexpr float lowestVisibleHeld = -0.01f;

    CvColourScheme* colourScheme;
    const KestrumEngineReadings& readings;
    const std::array<KestrumEngineReadings::Level, 2> sources;
    const bool outputMeter;

    std::array<std::atomic<float>, 2> current {};
    std::array<std::atomic<float>, 2> held {};
    std::array<int, 2> holdCounters {}; // timer thread only

    bool stereo = false;
    float zoomFactor = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrumMeter)
};
