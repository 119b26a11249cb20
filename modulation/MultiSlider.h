#pragma once

#include "framework/controls/CvThreadSafeRepainter.h"
#include "modulation/ModulationPanelClock.h"

#include <array>
#include <atomic>
#include <cstdint>

// The step sequencer's 16 bars: the values the user draws, which step plays,
// and the window of LENGTH steps from START (wrapping round after step 16)
// that the five movements walk.
//
// The audio thread advances and resets the sequence and reads the values; the
// message thread paints, edits the values and sets the movement. Every field
// they share is a single atomic word, and each new step index is worked out
// whole before it is stored, so either side only ever sees an index in 0..15.
// A change the display shows asks for a repaint from whichever thread made
// it; while one request is on its way no other is posted, and while the panel
// it belongs to is not on screen none is.
class MultiSlider : public CvThreadSafeRepainter
{
public:
    static constexpr int numBars = 16;
    static constexpr int barPitch = 9;
    static constexpr int barWidth = 8;
    static constexpr int defaultTop = 12;
    static constexpr int defaultWidth = 145;
    static constexpr int defaultHeight = 75;

    enum Movement
    {
        forward = 1,
        reverse = 2,
        pingPong1 = 3,
        pingPong2 = 4,
        random = 5
    };

    enum ColourIds
    {
        barColourId = 0,
        currentBarColourId = 1
    };

    // In a panel, it asks for repaints only while the panel's clock says the
    // panel is shown; alone, always.
    explicit MultiSlider (const ModulationPanelClock* panelClock = nullptr);
    ~MultiSlider() override;

    // Any thread: one step of the movement; nested is the extra step a
    // Ping Pong 1 turn takes, so that its end step is not played twice.
    void advance (bool nested = false) noexcept;
    // Any thread: back to the first step of the movement.
    void reset() noexcept;
    // Any thread; each asks for a repaint only when the value changes.
    void setMovement (int newMovement) noexcept;
    void setStart (int newStart) noexcept;
    void setLength (int newLength) noexcept;
    void setBipolar (bool shouldBeBipolar) noexcept;

    float getValue (int bar) const noexcept { return values[(size_t) bar].load (std::memory_order_relaxed); }
    // Clamped to 0..1; a value that is not a number is ignored.
    void setValue (int bar, float value) noexcept;
    std::array<float, numBars> getValues() const noexcept;
    float getCurrentValue() const noexcept { return getValue (getCurrent()); }

    int getCurrent() const noexcept { return current.load (std::memory_order_relaxed); }
    int getStart() const noexcept { return start.load (std::memory_order_relaxed); }
    int getLength() const noexcept { return length.load (std::memory_order_relaxed); }
    int getMovement() const noexcept { return movement.load (std::memory_order_relaxed); }
    bool isForward() const noexcept { return forwardDirection.load (std::memory_order_relaxed); }
    bool isBipolar() const noexcept { return bipolar.load (std::memory_order_relaxed); }

    bool isOutsideWindow (int bar) const noexcept;
    // (start + length) mod 16: one past the window's last step.
    int getWindowEnd() const noexcept;
    int getLastStep() const noexcept;

    void seedRandom (uint32_t seed) noexcept { randomState = seed; }
    bool isRepaintPending() const noexcept { return repaintPending.load(); }

    // The bar under a horizontal position: 0 left of the bars, -1 right of them.
    static int barAt (float x) noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void handleMessage (const juce::Message& message) override;

    int getTop() const noexcept { return top; }
    int getAreaHeight() const noexcept { return areaHeight; }

private:
    void requestRepaint() noexcept;
    void setCurrent (int step) noexcept { current.store (step, std::memory_order_relaxed); }
    void editAt (const juce::MouseEvent& e);
    uint32_t nextRandom() noexcept;

    std::array<std::atomic<float>, numBars> values;
    std::atomic<int> current { 0 };
    std::atomic<int> start { 0 };
    std::atomic<int> length { numBars };
    std::atomic<int> movement { forward };
    std::atomic<bool> forwardDirection { true };
    std::atomic<bool> bipolar { true };
    std::atomic<bool> repaintPending { false };
    const ModulationPanelClock* panel = nullptr;
    int top = defaultTop;
    int areaHeight = 100;
    juce::Time lastWheelTime;
    int lastWheelBar = 0;
    // Only the thread that advances draws from it.
    uint32_t randomState = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiSlider)
};
