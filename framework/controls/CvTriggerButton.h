#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A round push button that fires something; it holds no state and no
// parameter. Its owner listens to it.
class CvTriggerButton : public juce::DrawableButton
{
public:
    explicit CvTriggerButton (const juce::String& name);

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvTriggerButton)
};
