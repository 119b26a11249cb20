#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvOption;
class CvPluginProcessor;

// A toggle row of the options menu, showing one on/off option.
class CvOptionButton : public juce::ToggleButton
{
public:
    explicit CvOptionButton (CvOption* option);

    // Puts the toggle state into the option and writes the options file.
    void storeInOption (CvPluginProcessor& processor);

    CvOption* const option;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvOptionButton)
};
