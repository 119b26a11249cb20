#pragma once

#include "modulation/blocks/DeviceListenerList.h"

namespace blocks
{
    class Block;

    // The pressure-sensitive surface of a block. Touches are reported in the
    // block's own units: x and y from 0 at the top left to the block's size
    // (2 for a Lightpad) at the bottom right, pressure z from 0 to 1.
    //
    // Touches arrive on the device's thread. A listener removed while a touch
    // is being delivered is removed once that delivery ends, so it is never
    // called after removeListener returns.
    class TouchSurface
    {
    public:
        struct Touch
        {
            // Fingers are numbered from 1 in the order they land; a number is
            // free again when its finger lifts.
            int index = 1;
            float x = 0.0f, y = 0.0f, z = 0.0f;
            float xVelocity = 0.0f, yVelocity = 0.0f, zVelocity = 0.0f;
            float startX = 0.0f, startY = 0.0f;
            bool isTouchStart = false;
            bool isTouchEnd = false;
        };

        struct Listener
        {
            virtual ~Listener() = default;
            virtual void touchChanged (TouchSurface& surface, const Touch& touch) = 0;
        };

        explicit TouchSurface (Block& owner)
            : block (owner)
        {
        }
        virtual ~TouchSurface() = default;

        Block& getBlock() const noexcept { return block; }

        void addListener (Listener* listener);
        void removeListener (Listener* listener);

        // The device's side: hands one touch event to every listener.
        void deliver (const Touch& touch);

    private:
        Block& block;
        DeviceListenerList<Listener> listeners;

        JUCE_DECLARE_NON_COPYABLE (TouchSurface)
    };
} // namespace blocks
