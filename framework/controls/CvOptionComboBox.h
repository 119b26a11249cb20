#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvComboBoxOption;
class CvPluginProcessor;

// A list row of the options menu, showing one list option.
class CvOptionComboBox : public juce::ComboBox
{
public:
    explicit CvOptionComboBox (CvComboBoxOption* option);

    void fillFromOption();
    // Puts the selected index into the option and writes the options file.
    void storeInOption (CvPluginProcessor& processor);

    CvComboBoxOption* const option;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvOptionComboBox)
};
