#pragma once

#include "framework/controls/CvParamControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CvParameterComboBox;

// A list of a choice parameter's items. A user's choice is marked pending and
// written at once; the editor's poll writes a pending choice again or, when
// there is none, follows the parameter. Its pop-up list is its own: the
// items with the current one ticked, in the box's look and at its size.
class CvComboBox : public juce::ComboBox, public CvParamControl
{
public:
    explicit CvComboBox (const juce::String& name);
    ~CvComboBox() override;

    void lookAndFeelChanged() override;
    void paintOverChildren (juce::Graphics& g) override;
    void showPopup() override;

    // What the pop-up list's closing does: a chosen item (a non-zero id) is
    // selected and marked as the user's; a list closed without a choice
    // changes nothing, so the host sees no edit nobody made.
    void choiceListClosed (int result);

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
    static void choiceListFinished (int result, CvComboBox* box);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvComboBox)
};
