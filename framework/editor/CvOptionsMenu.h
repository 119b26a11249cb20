#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvPluginProcessor;
class CvOption;

// The panel in which the user changes the global options; the processor owns
// it and editors only show it.
class CvOptionsMenu : public juce::Component
{
public:
    explicit CvOptionsMenu (CvPluginProcessor& processor);

    void addOptionRow (CvOption* option);
    const juce::Array<CvOption*>& getRowOptions() const noexcept { return rowOptions; }

private:
    CvPluginProcessor& processor;
    juce::Array<CvOption*> rowOptions;
};
