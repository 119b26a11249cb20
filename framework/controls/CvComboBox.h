#pragma once

#include "framework/controls/CvParamControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CvParameterComboBox;

// A list of a choice parameter's items. A user's choice is marked pending and
// written at once; the editor's poll writes a pending choice again or, when
// there is none, follows the parameter.
class CvComboBox : public juce::ComboBox, public CvParamControl
{
public:
    explicit CvComboBox (const juce::String& name);
    ~CvComboBox() override;

    void lookAndFeelChanged() override;
    void paintOverChildren (juce::Graphics& g) override;

    // Binds to the choice parameter and takes its items.
    void setParameter (CvParameterComboBox* choice);
    void fillFromParameter();
    // Writes index / last index, inside a host gesture when automatable.
    void writeSelectionToParameter();
    // A choice the user made in the list or with the arrows.
    void selectionChangedByUser();
    void updateFromParameter();

    CvParameterComboBox* choiceParameter = nullptr;
    int selectedIndex = 0;
    int maxItemIndex = 0;
    bool userChangePending = false;

protected:
    // Selects the item at index, or nothing when there is no such item.
    void selectItemAt (int index, juce::NotificationType notification);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvComboBox)
};
