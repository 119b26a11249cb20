/*
 * Shows an on/off option as a toggle and writes it back on request; the option must not be null.
 */
#include "framework/controls/CvOptionButton.h"

#include "framework/processor/CvOption.h"
#include "framework/processor/CvPluginProcessor.h"

CvOptionButton::CvOptionButton (CvOption* boundOption)
    : option (boundOption)
{
    setName (option->key);
    setTooltip (option->description);
    setButtonText (option->name);
    // Any non-zero value shows as on, but storing writes exactly 1 or 0.
    setToggleState (option->value != 0.0f, juce::dontSendNotification);
    setColour (juce::Label::textColourId, juce::Colours::white);
}

void CvOptionButton::storeInOption (CvPluginProcessor& processor)
{
    option->value = getToggleState() ? 1.0f : 0.0f;
    processor.writeOption (option);
}
