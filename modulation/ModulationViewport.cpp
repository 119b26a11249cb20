/*
 * Splits wheel movement between the row and its parent, and has the manager reposition the
 * connectors when the visible area moves.
 */
#include "modulation/ModulationViewport.h"

#include "modulation/ModulationManager.h"

#include <cmath>

ModulationViewport::ModulationViewport (ModulationManager* m, juce::Component* slotRow)
    : manager (m)
{
    // The manager keeps the row as a member; the viewport only shows it.
    setViewedComponent (slotRow, false);
    setScrollBarThickness (ModulationManager::scrollBarThickness);
}

void ModulationViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Counts as vertical unless deltaX is at least ten times deltaY: with a deltaX of 0.5, a
    // deltaY of 0.06 already goes to the parent.
    if (std::abs (wheel.deltaY) * 10.0f > std::abs (wheel.deltaX))
    {
        if (auto* parent = getParentComponent())
            parent->mouseWheelMove (e.getEventRelativeTo (parent), wheel);

        return;
    }

    if (! useMouseWheelMoveIfNeeded (e, wheel))
        juce::Component::mouseWheelMove (e, wheel);
}

void ModulationViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (manager != nullptr)
        manager->updateConnectorPositions();
}
