/*
 * Gives each block a number of its own, holds its program and passes program events on to the
 * registered listeners.
 */
#include "modulation/blocks/Block.h"

#include <atomic>

namespace blocks
{
    namespace
    {
        Block::UID nextUID()
        {
            // fetch_add returns the value before the addition, so the first block gets 1 and the
            // next 2, and blocks made on different threads still get different numbers.
            static std::atomic<Block::UID> counter { 1 };
            return counter.fetch_add (1);
        }
    } // namespace

    Block::Block (Type blockType, const juce::String& blockName)
        : uid (nextUID()),
          type (blockType),
          name (blockName)
    {
    }

    Block::~Block()
    {
        // The program goes first, while the block's other members still exist.
        program.reset();
    }

    juce::Array<ControlButton*> Block::getButtons() const
    {
        juce::Array<ControlButton*> list;

        for (auto* button : buttons)
            list.add (button);

        return list;
    }

    juce::Result Block::setProgram (std::unique_ptr<Program> newProgram)
    {
        // Refused before anything changes, so the present program stays.
        if (newProgram == nullptr)
            return juce::Result::fail ("No program");

        // The old program goes only after the new one is in place.
        std::swap (program, newProgram);
        newProgram.reset();
        // If loading fails, the new program stays in place and the old one is already gone.
        return loadProgram (*program);
    }

    void Block::addProgramEventListener (ProgramEventListener* listener)
    {
        programEventListeners.add (listener);
    }

    void Block::removeProgramEventListener (ProgramEventListener* listener)
    {
        programEventListeners.remove (listener);
    }

    void Block::deliverProgramEvent (const ProgramEventMessage& message)
    {
        programEventListeners.call ([this, &message] (ProgramEventListener& l)
                                    { l.handleProgramEvent (*this, message); });
    }
} // namespace blocks
