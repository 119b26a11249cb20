#pragma once

#include "modulation/blocks/ControlButton.h"
#include "modulation/blocks/LEDGrid.h"
#include "modulation/blocks/TouchSurface.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace blocks
{
    // One block: a device with, depending on its type, a touch surface,
    // buttons and an LED grid, that runs one program of its own. Blocks are
    // shared: the topology and whoever connects to a block hold pointers, and
    // a block lives while any does, even after it left the topology.
    class Block : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Block>;
        using Array = juce::ReferenceCountedArray<Block>;
        using UID = juce::uint64;

        enum Type
        {
            unknown,
            lightPadBlock,
            liveBlock,
            loopBlock,
            developerControlBlock,
            touchBlock,
            seaboardBlock
        };

        // Three numbers, the whole of a message between a program and its host.
        struct ProgramEventMessage
        {
            juce::int32 values[3] = {};
        };

        struct ProgramEventListener
        {
            virtual ~ProgramEventListener() = default;
            virtual void handleProgramEvent (Block& block, const ProgramEventMessage& message) = 0;
        };

        // What a block runs: LittleFoot source, compiled by the block when loaded.
        class Program
        {
        public:
            explicit Program (Block& owner)
                : block (owner)
            {
            }
            virtual ~Program() = default;

            virtual juce::String getLittleFootProgram() = 0;

            Block& block;

        private:
            JUCE_DECLARE_NON_COPYABLE (Program)
        };

        Block (Type type, const juce::String& name);
        ~Block() override;

        UID getUID() const noexcept { return uid; }
        Type getType() const noexcept { return type; }
        const juce::String& getName() const noexcept { return name; }

        // Null when the block has none.
        TouchSurface* getTouchSurface() const noexcept { return touchSurface.get(); }
        LEDGrid* getLEDGrid() const noexcept { return ledGrid.get(); }
        juce::Array<ControlButton*> getButtons() const;

        // The block owns the program from now on, whether it loads or not;
        // the program it ran before is deleted. A failed load says why.
        juce::Result setProgram (std::unique_ptr<Program> newProgram);
        Program* getProgram() const noexcept { return program.get(); }

        // To the running program.
        virtual void sendProgramEvent (const ProgramEventMessage& message) { juce::ignoreUnused (message); }

        // Listeners are removed once a delivery in progress ends.
        void addProgramEventListener (ProgramEventListener* listener);
        void removeProgramEventListener (ProgramEventListener* listener);

    protected:
        // The device's side: compiling and starting a program, and a message
        // from it to the host.
        virtual juce::Result loadProgram (Program& newProgram) = 0;
        void deliverProgramEvent (const ProgramEventMessage& message);

        void setTouchSurface (std::unique_ptr<TouchSurface> surface) { touchSurface = std::move (surface); }
        void setLEDGrid (std::unique_ptr<LEDGrid> grid) { ledGrid = std::move (grid); }
        void addButton (std::unique_ptr<ControlButton> button) { buttons.add (button.release()); }

    private:
        const UID uid;
        const Type type;
        const juce::String name;
        DeviceListenerList<ProgramEventListener> programEventListeners;
        std::unique_ptr<TouchSurface> touchSurface;
        std::unique_ptr<LEDGrid> ledGrid;
        juce::OwnedArray<ControlButton> buttons;
        // Last: the program goes first, while what it listens to still exists.
        std::unique_ptr<Program> program;

        JUCE_DECLARE_NON_COPYABLE (Block)
    };
} // namespace blocks
