/*
 * Ties a button to its parameter for the button's lifetime: the constructor registers it as the
 * parameter's control and forgetControl undoes that. Loading sets the button first, then the
 * parameter, then the automation link. The two static helpers take their pointers as arguments, so
 * the slider can use them without this base.
 */
#include "framework/controls/AutomatableCvButtonGeneric.h"

#include "framework/controls/CvModulationPanel.h"
#include "framework/processor/CvParameter.h"

AutomatableCvButtonGeneric::AutomatableCvButtonGeneric (juce::Button* ownerButton, CvParameter* boundParameter,
                                                        CvModulationPanel* modulationPanel)
    : parameter (boundParameter),
      manager (modulationPanel),
      button (ownerButton)
{
    if (parameter != nullptr)
        parameter->control = button;
}

void AutomatableCvButtonGeneric::loadFromXml (const juce::XmlElement& buttons)
{
    if (parameter == nullptr)
        return;

    // Entries are found by the parameter's xmlName, not by position; a button without an entry
    // keeps its state.
    auto* entry = buttons.getChildByAttribute ("name", parameter->xmlName);

    if (entry == nullptr)
        return;

    // Set with notification, so the button's listeners react as to a click.
    const auto on = entry->getBoolAttribute ("value", button->getToggleState());
    button->setToggleState (on, juce::sendNotificationSync);
    // Written here as well, because JUCE notifies nobody when the toggle state is unchanged.
    parameter->setValue (on ? 1.0f : 0.0f);

    // The manager unlinks any earlier slot first and records the badge.
    if (manager != nullptr)
        manager->restoreAutomationLink (parameter, *entry);
}

bool AutomatableCvButtonGeneric::recordRightClick (CvModulationPanel* manager, CvParameter* parameter,
                                                   const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return false;

    if (manager != nullptr)
        manager->recordRightClick (parameter);

    return true;
}

void AutomatableCvButtonGeneric::forgetControl (CvModulationPanel* manager, CvParameter* parameter,
                                                juce::Component* control)
{
    if (manager != nullptr)
        manager->removeAutomationBadge (control);

    // Another control may have registered since, and its pointer must stay.
    if (parameter != nullptr && parameter->control == control)
        parameter->control = nullptr;
}
