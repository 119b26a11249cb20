/*
 * Plays a light pad in software by running a LittleFoot program against an LED grid, a byte heap
 * and a map of pressure glow. Loading compiles the program and runs its initialise function if it
 * has one; from then on touches, button events, repaints and incoming messages each call a program
 * function by name. The object passes itself as the interpreter's host, so a running program calls
 * back into the drawing, heap and message methods below. Each entry into the interpreter holds
 * deviceLock, because the interpreter serves one thread at a time.
 */
#include "modulation/blocks/SimulatedLightpad.h"

#include "modulation/blocks/TopologySource.h"

namespace blocks
{
    namespace
    {
        // Each frame the glow keeps this much of its light.
        constexpr float pressureFade = 0.7f;
        // A pressure point of this strength lights its LED fully.
        constexpr float fullStrength = 120.0f;

        juce::Colour ledColour (juce::uint32 argb)
        {
            // An LED has no transparency: alpha dims it.
            const juce::Colour c (argb);
            // The alpha becomes the mix between black and the opaque colour: white at alpha 0x80
            // comes out as a mid grey, and alpha 0 as black.
            return juce::Colours::black.interpolatedWith (c.withAlpha (1.0f), c.getFloatAlpha());
        }
    } // namespace

    SimulatedLightpad::SimulatedLightpad (const juce::String& blockName)
        : Block (lightPadBlock, blockName)
    {
        // The methods below use the surface, the grid and button 0 without a null check, so all
        // three must exist from construction on.
        setTouchSurface (std::make_unique<TouchSurface> (*this));
        setLEDGrid (std::make_unique<LEDGrid> (gridSize, gridSize));
        addButton (std::make_unique<ControlButton> (*this, 0));
    }

    SimulatedLightpad::~SimulatedLightpad() = default;

    // The constructor does not do this. Touches and button events are dropped for as long as the
    // source does not list this block as attached.
    void SimulatedLightpad::attach()
    {
        PhysicalTopologySource::attach (this);
    }

    void SimulatedLightpad::detach()
    {
        PhysicalTopologySource::detach (this);
    }

    juce::Result SimulatedLightpad::loadProgram (Program& newProgram)
    {
        const juce::ScopedLock lock (deviceLock);

        // Cleared before compiling, so a program that fails to compile leaves an empty heap, no
        // glow and running false, and later events skip the interpreter.
        heap.fill (0);
        pressureMap = {};
        running = false;

        const auto result = interpreter.compile (newProgram.getLittleFootProgram());

        if (result.failed())
            return result;

        running = true;

        // The call's outcome is not looked at: the result reports compilation only, and a program
        // whose initialise goes wrong stays loaded and running.
        if (interpreter.hasFunction ("initialise"))
            interpreter.call ("initialise", {}, *this);

        return result;
    }

    // Waits for a callback in progress to finish, so the value is never read halfway through a
    // program function.
    LittleFootInterpreter::Value SimulatedLightpad::getProgramGlobal (const juce::String& globalName) const
    {
        const juce::ScopedLock lock (deviceLock);
        return interpreter.getGlobal (globalName);
    }

    //==============================================================================
    void SimulatedLightpad::touchStart (int index, float x, float y, float z)
    {
        TouchSurface::Touch t;
        t.index = index;
        t.x = t.startX = x;
        t.y = t.startY = y;
        t.z = z;
        t.isTouchStart = true;
        touch (t);
    }

    void SimulatedLightpad::touchMove (int index, float x, float y, float z)
    {
        TouchSurface::Touch t;
        t.index = index;
        t.x = x;
        t.y = y;
        t.z = z;
        touch (t);
    }

    void SimulatedLightpad::touchEnd (int index, float x, float y)
    {
        TouchSurface::Touch t;
        t.index = index;
        t.x = x;
        t.y = y;
        t.isTouchEnd = true;
        touch (t);
    }

    void SimulatedLightpad::touch (const TouchSurface::Touch& t)
    {
        // An unplugged device says nothing. Asked before the device's lock,
        // which a detach on the message thread may wait behind.
        if (! PhysicalTopologySource::isAttached (this))
            return;

        const juce::ScopedLock lock (deviceLock);
        using V = LittleFootInterpreter::Value;
        // The start flag wins over the end flag; a touch with neither is a move.
        const auto callback = t.isTouchStart ? "touchStart" : t.isTouchEnd ? "touchEnd" : "touchMove";

        if (running)
            interpreter.call (
                callback,
                { V::ofInt (t.index), V::ofFloat (t.x), V::ofFloat (t.y), V::ofFloat (t.z), V::ofFloat (t.zVelocity) },
                *this);

        // The program sees the touch before the listeners do, and they get it even when no program
        // is running.
        getTouchSurface()->deliver (t);
    }

    void SimulatedLightpad::pressButton()
    {
        if (! PhysicalTopologySource::isAttached (this))
            return;

        const juce::ScopedLock lock (deviceLock);

        if (running)
            interpreter.call ("handleButtonDown", { LittleFootInterpreter::Value::ofInt (0) }, *this);

        // The stamp is a counter, not a clock time. Press and release share it, so a release is
        // stamped later than the press before it.
        getButtons()[0]->deliverPress (++timestamp);
    }

    void SimulatedLightpad::releaseButton()
    {
        if (! PhysicalTopologySource::isAttached (this))
            return;

        const juce::ScopedLock lock (deviceLock);

        if (running)
            interpreter.call ("handleButtonUp", { LittleFootInterpreter::Value::ofInt (0) }, *this);

        getButtons()[0]->deliverRelease (++timestamp);
    }

    void SimulatedLightpad::repaint()
    {
        const juce::ScopedLock lock (deviceLock);

        if (running)
            interpreter.call ("repaint", {}, *this);
    }

    void SimulatedLightpad::sendProgramEvent (const ProgramEventMessage& message)
    {
        const juce::ScopedLock lock (deviceLock);
        using V = LittleFootInterpreter::Value;

        if (running)
            interpreter.call (
                "handleMessage",
                { V::ofInt (message.values[0]), V::ofInt (message.values[1]), V::ofInt (message.values[2]) }, *this);
    }

    //==============================================================================
    void SimulatedLightpad::clearDisplay (juce::uint32 colour)
    {
        getLEDGrid()->clear (ledColour (colour));
    }

    void SimulatedLightpad::fillRect (juce::uint32 colour, int x, int y, int w, int h)
    {
        const auto c = ledColour (colour);

        // Clipped to the grid: x = -2 with w = 5 fills columns 0 to 2, and a zero or negative size
        // draws nothing.
        for (int row = juce::jmax (0, y); row < juce::jmin (gridSize, y + h); ++row)
            for (int column = juce::jmax (0, x); column < juce::jmin (gridSize, x + w); ++column)
                getLEDGrid()->setPixel (column, row, c);
    }

    // Unlike fillRect, keeps the alpha and lays the colour over what the LED already shows, so
    // alpha 0 changes nothing here where fillRect would write black.
    void SimulatedLightpad::blendRect (juce::uint32 colour, int x, int y, int w, int h)
    {
        const juce::Colour c (colour);

        for (int row = juce::jmax (0, y); row < juce::jmin (gridSize, y + h); ++row)
            for (int column = juce::jmax (0, x); column < juce::jmin (gridSize, x + w); ++column)
                getLEDGrid()->setPixel (column, row, getLEDGrid()->getPixel (column, row).overlaidWith (c));
    }

    void SimulatedLightpad::addPressurePoint (juce::uint32 colour, float x, float y, float strength)
    {
        const juce::Colour c (colour);
        const float gain = juce::jlimit (0.0f, 1.0f, strength / fullStrength);
        // Maps 0 to surfaceSize onto 0 to gridSize - 1, so a touch on the far edge still rounds to
        // the last LED.
        const float scale = (float) (gridSize - 1) / surfaceSize;
        const int centreX = juce::roundToInt (x * scale), centreY = juce::roundToInt (y * scale);

        // The touched LED fully, its four neighbours at half.
        const int offsets[][3] = { { 0, 0, 2 }, { -1, 0, 1 }, { 1, 0, 1 }, { 0, -1, 1 }, { 0, 1, 1 } };

        for (const auto& o : offsets)
        {
            const int column = centreX + o[0], row = centreY + o[1];

            // Neighbours off the edge are skipped. Without the column check, column -1 would light
            // the last LED of the row above.
            if (! juce::isPositiveAndBelow (column, gridSize) || ! juce::isPositiveAndBelow (row, gridSize))
                continue;

            auto& glow = pressureMap[(size_t) (row * gridSize + column)];
            // The third offset counts halves. Strength 60 gives gain 0.5, so a red of 200 adds 100
            // at the centre and 50 at each neighbour.
            const float share = gain * (float) o[2] * 0.5f;
            glow[0] = juce::jmin (255.0f, glow[0] + share * c.getRed());
            glow[1] = juce::jmin (255.0f, glow[1] + share * c.getGreen());
            glow[2] = juce::jmin (255.0f, glow[2] + share * c.getBlue());
        }
    }

    // Adds the glow to the pixels already there and leaves the map as it was, so drawing twice
    // without a clear between brightens twice.
    void SimulatedLightpad::drawPressureMap()
    {
        for (int row = 0; row < gridSize; ++row)
        {
            for (int column = 0; column < gridSize; ++column)
            {
                const auto& glow = pressureMap[(size_t) (row * gridSize + column)];
                const auto under = getLEDGrid()->getPixel (column, row);
                // Summed as int and capped, since a uint8 would wrap: 200 plus 100 gives 255, not
                // 44. The cast drops fractions, so a glow below 1 adds nothing.
                auto add = [] (juce::uint8 a, float b) { return (juce::uint8) juce::jmin (255, (int) a + (int) b); };
                getLEDGrid()->setPixel (column, row,
                                        juce::Colour (add (under.getRed(), glow[0]), add (under.getGreen(), glow[1]),
                                                      add (under.getBlue(), glow[2])));
            }
        }
    }

    // Fades by a ratio and not a fixed step: 100 goes to 70, then 49, and drops below 1, where it
    // no longer shows, after 13 calls.
    void SimulatedLightpad::fadePressureMap()
    {
        for (auto& glow : pressureMap)
            for (auto& channel : glow)
                channel *= pressureFade;
    }

    void SimulatedLightpad::sendMessageToHost (int a, int b, int c)
    {
        ProgramEventMessage message;
        message.values[0] = a;
        message.values[1] = b;
        message.values[2] = c;
        deliverProgramEvent (message);
    }

    void SimulatedLightpad::setHeapByte (int index, int value)
    {
        // Writes outside the heap are ignored. Only the low eight bits are kept, so 256 stores 0
        // and -1 stores 255.
        if (juce::isPositiveAndBelow (index, heapSize))
            heap[(size_t) index] = (juce::uint8) (value & 0xff);
    }

    int SimulatedLightpad::getHeapByte (int index)
    {
        // A running program reaches this with the lock already held by the same thread, which
        // works because a JUCE CriticalSection is re-entrant. An index outside the heap reads as
        // 0.
        const juce::ScopedLock lock (deviceLock);
        return juce::isPositiveAndBelow (index, heapSize) ? (int) heap[(size_t) index] : 0;
    }
} // namespace blocks
