#pragma once

#include "modulation/blocks/DeviceListenerList.h"

namespace blocks
{
    class Block;

    // A physical button of a block (a Lightpad has one, its mode button).
    // Presses arrive on the device's thread; removal waits for a delivery in
    // progress, as with TouchSurface.
    class ControlButton
    {
    public:
        using Timestamp = juce::uint32;

        struct Listener
        {
            virtual ~Listener() = default;
            virtual void buttonPressed (ControlButton& button, Timestamp timestamp) = 0;
            virtual void buttonReleased (ControlButton& button, Timestamp timestamp) = 0;
        };

        ControlButton (Block& owner, int buttonIndex)
            : block (owner),
              index (buttonIndex)
        {
        }
        virtual ~ControlButton() = default;

        Block& getBlock() const noexcept { return block; }
        int getIndex() const noexcept { return index; }

        void addListener (Listener* listener);
        void removeListener (Listener* listener);

        // The device's side.
        void deliverPress (Timestamp timestamp);
        void deliverRelease (Timestamp timestamp);

    private:
        Block& block;
        const int index;
        DeviceListenerList<Listener> listeners;

        JUCE_DECLARE_NON_COPYABLE (ControlButton)
    };
} // namespace blocks
