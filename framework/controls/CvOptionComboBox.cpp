/*
 * Fills a list from an option's item names and stores the selected index back into it on request.
 */
#include "framework/controls/CvOptionComboBox.h"

#include "framework/processor/CvOption.h"
#include "framework/processor/CvPluginProcessor.h"

CvOptionComboBox::CvOptionComboBox (CvComboBoxOption* boundOption)
    : juce::ComboBox (boundOption->key),
      option (boundOption)
{
    setEditableText (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void CvOptionComboBox::fillFromOption()
{
    clear (juce::dontSendNotification);

    // Ids start at 1 because JUCE uses 0 for no selection; empty names are left out.
    for (int i = 0; i < option->itemNames.size(); ++i)
        if (option->itemNames[i].isNotEmpty())
            addItem (option->itemNames[i], i + 1);

    setSelectedItemIndex ((int) option->value, juce::sendNotificationAsync);
}

void CvOptionComboBox::storeInOption (CvPluginProcessor& processor)
{
    option->value = (float) getSelectedItemIndex();
    processor.writeOption (option);
}
