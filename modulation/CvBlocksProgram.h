#pragma once

#include "modulation/blocks/Block.h"

#include <array>
#include <atomic>

// The Lightpad modulator's program: the LittleFoot text the block runs (it
// paints the pad in one of four modes and cycles the modes with the block's
// button), and, on the host's side, four values per mode worked out from the
// block's touches.
//
// Touches and program messages arrive on the device's thread; the modulation
// pass reads the values on the audio thread. Every value, and the mode, is an
// atomic of its own, written whole.
class CvBlocksProgram : public blocks::Block::Program,
                        public blocks::TouchSurface::Listener,
                        public blocks::ControlButton::Listener,
                        public blocks::Block::ProgramEventListener
{
public:
    enum Mode
    {
        pressureMap,
        sliders,
        toggles,
        pressurePads,
        numModes
    };

    static constexpr int numValues = 4;
    static constexpr int numTrackedTouches = 4;

    explicit CvBlocksProgram (blocks::Block& block);
    ~CvBlocksProgram() override;

    juce::String getLittleFootProgram() override;
    // The program text alone, for checking it without a block.
    static juce::String getProgramText();

    void touchChanged (blocks::TouchSurface& surface, const blocks::TouchSurface::Touch& touch) override;
    void buttonPressed (blocks::ControlButton&, blocks::ControlButton::Timestamp) override {}
    void buttonReleased (blocks::ControlButton&, blocks::ControlButton::Timestamp) override {}
    void handleProgramEvent (blocks::Block& block, const blocks::Block::ProgramEventMessage& message) override;

    int getMode() const noexcept { return mode.load (std::memory_order_relaxed); }
    // Value i (0..3) of the current mode; any thread.
    float getOutput (int i) const noexcept;
    // The four values of the current mode, read on every sample.
    void readOutputs (float* out) const noexcept
    {
        const int current = getMode();

        for (int i = 0; i < numValues; ++i)
            out[i] = values[(size_t) current][(size_t) i].load (std::memory_order_relaxed);
    }
    float getValue (Mode which, int i) const noexcept
    {
        return values[(size_t) which][(size_t) i].load (std::memory_order_relaxed);
    }

private:
    void set (Mode which, int i, float value) noexcept
    {
        values[(size_t) which][(size_t) i].store (value, std::memory_order_relaxed);
    }
    void handleSliderTouch (const blocks::TouchSurface::Touch& touch) noexcept;
    void handlePadTouch (const blocks::TouchSurface::Touch& touch) noexcept;

    static int quadrantAt (float x, float y) noexcept { return (y > 1.0f ? 2 : 0) + (x > 1.0f ? 1 : 0); }

    bool listening = false;
    std::atomic<int> mode { pressureMap };
    std::array<std::array<std::atomic<float>, numValues>, numModes> values {};
    // The device's thread only: the pad each of the first fingers last pressed.
    std::array<int, numTrackedTouches> padOfTouch { { -1, -1, -1, -1 } };

    JUCE_DECLARE_NON_COPYABLE (CvBlocksProgram)
};
