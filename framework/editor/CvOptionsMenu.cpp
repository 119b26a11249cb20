#include "framework/editor/CvOptionsMenu.h"

CvOptionsMenu::CvOptionsMenu (CvPluginProcessor& owner)
    : processor (owner)
{
    juce::ignoreUnused (processor);
    setSize (200, 100);
}

void CvOptionsMenu::addOptionRow (CvOption* option)
{
    rowOptions.add (option);
}
