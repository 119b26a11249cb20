#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A panel that folds to a narrow strip: the modulator panels and their knob
// columns. Sizes are only stored until setMinimized applies one of them.
class CvMinimizableComponent : public juce::Component
{
public:
    CvMinimizableComponent() = default;

    virtual void setMinimized (bool shouldBeMinimized);

    void setNormalSize (float width, float height) noexcept
    {
        normalWidth = width;
        normalHeight = height;
    }

    void setMinimizedSize (float width, float height) noexcept
    {
        minimizedWidth = width;
        minimizedHeight = height;
    }

    bool isMinimized() const noexcept { return minimized; }

protected:
    float normalWidth = 10.0f;
    float normalHeight = 10.0f;
    float minimizedWidth = 10.0f;
    float minimizedHeight = 10.0f;
    bool minimized = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvMinimizableComponent)
};
