#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ModulationManager;

// Scrolls the row of modulator slots sideways. A vertical wheel never scrolls
// the row: it goes on to the panel, so the editor behind keeps its wheel.
class ModulationViewport : public juce::Viewport
{
public:
    ModulationViewport (ModulationManager* manager, juce::Component* slotRow);

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

private:
    ModulationManager* manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationViewport)
};
