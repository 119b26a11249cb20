#include "modulation/blocks/Block.h"

#include <atomic>

namespace blocks
{
    namespace
    {
        Block::UID nextUID()
        {
            static std::atomic<Block::UID> counter{1};
            return counter.fetch_add (1);
        }
    } // namespace

    Block::Block (Type blockType, const juce::String& blockName) : uid (nextUID()), type (blockType), name (blockName)
    {
    }

    Block::~Block()
    {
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
        if (newProgram == nullptr)
            return juce::Result::fail ("No program");

        // The old program goes only after the new one is in place.
        std::swap (program, newProgram);
        newProgram.reset();
        return loadProgram (*program);
    }

    void Block::addProgramEventListener (ProgramEventListener* listener)
    {
        const juce::ScopedLock lock (listenerLock);
        programEventListeners.addIfNotAlreadyThere (listener);
    }

    void Block::removeProgramEventListener (ProgramEventListener* listener)
    {
        const juce::ScopedLock lock (listenerLock);
        programEventListeners.removeFirstMatchingValue (listener);
    }

    void Block::deliverProgramEvent (const ProgramEventMessage& message)
    {
        const juce::ScopedLock lock (listenerLock);

        for (int i = programEventListeners.size(); --i >= 0;)
            if (auto* listener = programEventListeners[i])
                listener->handleProgramEvent (*this, message);
    }
} // namespace blocks
