#pragma once

#include "modulation/blocks/Block.h"
#include "modulation/blocks/LittleFootInterpreter.h"

#include <array>

namespace blocks
{
    // A Lightpad made of software: a 2 x 2 touch surface (in block units)
    // over a 15 x 15 LED grid, and one button. It runs the LittleFoot program
    // it is given as a block would, and hands touches, button presses and the
    // program's messages to the host, so that everything above the device can
    // be driven without one.
    //
    // touch..., pressButton, releaseButton and repaint act as the device's
    // thread and may be called from any one thread; attach and detach plug
    // the device in and out.
    class SimulatedLightpad : public Block, private LittleFootInterpreter::Host
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<SimulatedLightpad>;

        static constexpr int gridSize = 15;
        static constexpr float surfaceSize = 2.0f;
        static constexpr int heapSize = 64;

        explicit SimulatedLightpad (const juce::String& name = "Lightpad Block");
        ~SimulatedLightpad() override;

        void attach();
        void detach();

        // One finger; nothing happens while the device is detached.
        void touchStart (int index, float x, float y, float z);
        void touchMove (int index, float x, float y, float z);
        void touchEnd (int index, float x, float y);

        void pressButton();
        void releaseButton();

        // One frame of the program's drawing into the LED grid.
        void repaint();

        int getHeapByte (int index) override;
        bool isRunningProgram() const noexcept { return running; }
        LittleFootInterpreter::Value getProgramGlobal (const juce::String& name) const;

        void sendProgramEvent (const ProgramEventMessage& message) override;

    private:
        juce::Result loadProgram (Program& newProgram) override;
        void touch (const TouchSurface::Touch& touch);

        // LittleFootInterpreter::Host
        void clearDisplay (juce::uint32 colour) override;
        void fillRect (juce::uint32 colour, int x, int y, int w, int h) override;
        void blendRect (juce::uint32 colour, int x, int y, int w, int h) override;
        void drawPressureMap() override;
        void fadePressureMap() override;
        void addPressurePoint (juce::uint32 colour, float x, float y, float z) override;
        void sendMessageToHost (int a, int b, int c) override;
        void setHeapByte (int index, int value) override;

        juce::CriticalSection deviceLock;
        LittleFootInterpreter interpreter;
        bool running = false;
        std::array<juce::uint8, heapSize> heap {};
        // Red, green and blue of the pressure map's glow, per LED.
        std::array<std::array<float, 3>, gridSize * gridSize> pressureMap {};
        juce::uint32 timestamp = 0;

        JUCE_DECLARE_NON_COPYABLE (SimulatedLightpad)
    };
} // namespace blocks
