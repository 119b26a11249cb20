/*
 * Keeps one surface's listeners and hands each touch to them along with the surface, so a listener
 * can serve several surfaces.
 */
#include "modulation/blocks/TouchSurface.h"

namespace blocks
{
    void TouchSurface::addListener (Listener* listener)
    {
        listeners.add (listener);
    }

    void TouchSurface::removeListener (Listener* listener)
    {
        listeners.remove (listener);
    }

    void TouchSurface::deliver (const Touch& touch)
    {
        listeners.call ([this, &touch] (Listener& l) { l.touchChanged (*this, touch); });
    }
} // namespace blocks
