#include "framework/controls/AutomatableCvButtonGeneric.h"

#include "framework/processor/CvParameter.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationStateValues.h"

AutomatableCvButtonGeneric::AutomatableCvButtonGeneric (juce::Button* ownerButton, CvParameter* boundParameter,
                                                        ModulationManager* modulationManager)
    : parameter (boundParameter),
      manager (modulationManager),
      button (ownerButton)
{
    if (parameter != nullptr)
        parameter->control = button;
}

void AutomatableCvButtonGeneric::loadFromXml (const juce::XmlElement& buttons)
{
    if (parameter == nullptr)
        return;

    auto* entry = buttons.getChildByAttribute ("name", parameter->xmlName);

    if (entry == nullptr)
        return;

    // Set with notification, so the button's listeners react as to a click.
    const auto on = entry->getBoolAttribute ("value", button->getToggleState());
    button->setToggleState (on, juce::sendNotificationSync);
    parameter->setValue (on ? 1.0f : 0.0f);

    const auto automationIndex = ModulationStateValues::readIndex (*entry, "automationIndex", -1);

    // The manager unlinks any earlier slot first and records the badge.
    if (automationIndex >= 0 && manager != nullptr)
        manager->linkToAutomationSlot (parameter, automationIndex);
}

bool AutomatableCvButtonGeneric::recordRightClick (ModulationManager* manager, CvParameter* parameter,
                                                   const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return false;

    if (manager != nullptr)
        manager->recordRightClick (parameter);

    return true;
}

void AutomatableCvButtonGeneric::forgetControl (ModulationManager* manager, CvParameter* parameter,
                                                juce::Component* control)
{
    if (manager != nullptr)
        manager->removeAutomationBadge (control);

    if (parameter != nullptr && parameter->control == control)
        parameter->control = nullptr;
}
