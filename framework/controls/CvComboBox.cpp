/*
 * Lists a choice parameter's items and passes the selection both ways. A pick from the pop-up sets
 * selectedIndex and userChangePending, and the next updateFromParameter writes it out; without a
 * pending pick that same call follows the parameter instead. setParameter must come first, as it
 * fills the list and sets the maxItemIndex that writing divides by.
 */
#include "framework/controls/CvComboBox.h"

#include "framework/processor/CvParameterComboBox.h"

CvComboBox::CvComboBox (const juce::String& name)
    : juce::ComboBox (name),
      CvParamControl (this)
{
    setEditableText (false);
    setMouseClickGrabsKeyboardFocus (false);
}

CvComboBox::~CvComboBox()
{
    if (isPopupActive())
        hidePopup();
}

void CvComboBox::lookAndFeelChanged()
{
    setColour (juce::ComboBox::textColourId, getLookAndFeel().findColour (juce::ComboBox::textColourId));
    juce::ComboBox::lookAndFeelChanged();
}

void CvComboBox::paintOverChildren (juce::Graphics& g)
{
    paintHighlight (g);
}

void CvComboBox::showPopup()
{
    juce::PopupMenu menu;
    const auto selectedId = getSelectedId();

    for (int i = 0; i < getNumItems(); ++i)
    {
        const auto id = getItemId (i);

        if (id != 0)
            menu.addItem (id, getItemText (i), isItemEnabled (id), id == selectedId);
    }

    if (menu.getNumItems() == 0)
    {
        // An empty box still opens, with one blank entry nobody can pick.
        juce::PopupMenu::Item blank;
        blank.itemID = 1;
        blank.isEnabled = false;
        menu.addItem (blank);
    }

    menu.setLookAndFeel (&getLookAndFeel());
    // The menu opens without blocking. forComponent watches the box, so the callback gets null if
    // the box is deleted while the list is open.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withItemThatMustBeVisible (selectedId)
                            .withMinimumWidth (getWidth())
                            .withMaximumNumColumns (1)
                            .withStandardItemHeight (getHeight()),
                        juce::ModalCallbackFunction::forComponent (choiceListFinished, this));
}

void CvComboBox::choiceListFinished (int result, CvComboBox* box)
{
    if (box != nullptr)
        box->choiceListClosed (result);
}

void CvComboBox::choiceListClosed (int result)
{
    // Needed even without a choice: it ends JUCE's pop-up state, during which updateFromParameter
    // does nothing.
    hidePopup();

    if (result == 0)
        return;

    // Only the notification is delayed; the selection changes at once, so the index read next is
    // the new one.
    setSelectedId (result, juce::sendNotificationAsync);
    selectedIndex = getSelectedItemIndex();
    userChangePending = true;
}

void CvComboBox::setParameter (CvParameterComboBox* choice)
{
    parameter = choice;
    choiceParameter = choice;
    fillFromParameter();
}

void CvComboBox::fillFromParameter()
{
    clear (juce::dontSendNotification);

    if (choiceParameter == nullptr)
        return;

    // Ids are the position plus one, because JUCE keeps 0 for no selection. An empty name is
    // skipped but still uses up its id: "A", "", "B" get ids 1 and 3.
    for (int i = 0; i < choiceParameter->itemNames.size(); ++i)
        if (choiceParameter->itemNames[i].isNotEmpty())
            addItem (choiceParameter->itemNames[i], i + 1);

    selectItemAt ((int) choiceParameter->getScaledValue (true), juce::dontSendNotification);
    maxItemIndex = getNumItems() - 1;
}

void CvComboBox::writeSelectionToParameter()
{
    // An empty list gives -1 and a single item gives 0, so there is no range to divide by.
    if (maxItemIndex <= 0)
        return;

    // With five items maxItemIndex is 4, so index 3 is written as 0.75.
    writeUserValue ((float) selectedIndex / (float) maxItemIndex);
}

void CvComboBox::selectionChangedByUser()
{
    selectedIndex = getSelectedItemIndex();
    userChangePending = true;
    writeSelectionToParameter();
}

void CvComboBox::updateFromParameter()
{
    if (parameter == nullptr || isPopupActive())
        return;

    // The pending choice wins for one call; reading the parameter first could put the old item
    // back.
    if (userChangePending)
    {
        writeSelectionToParameter();
        userChangePending = false;
        return;
    }

    const auto index = (int) parameter->getScaledValue (true);

    if (getSelectedItemIndex() != index)
    {
        selectItemAt (index, juce::dontSendNotification);
        selectedIndex = getSelectedItemIndex();
    }
}

void CvComboBox::selectItemAt (int index, juce::NotificationType notification)
{
    if (juce::isPositiveAndBelow (index, getNumItems()))
        setSelectedItemIndex (index, notification);
    else
        setSelectedId (0, notification);
}
