#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvParameter;
class CvModulationPanel;

// What the modulator buttons share: the parameter they stand for, which the
// modulator owns, and the manager that keeps the right-click record and the
// automation badges.
class AutomatableCvButtonGeneric
{
public:
    AutomatableCvButtonGeneric (juce::Button* button, CvParameter* parameter, CvModulationPanel* manager);

    // Restores the button's state from the modulator's "buttons" element:
    // the toggle state with its click handling, the parameter, and a link to
    // an automation slot.
    void loadFromXml (const juce::XmlElement& buttons);

    // A right-button press records the parameter for the slot's menu and
    // goes no further: true then.
    static bool recordRightClick (CvModulationPanel* manager, CvParameter* parameter, const juce::MouseEvent& e);
    // A deleted control leaves no badge and no dangling pointer behind.
    static void forgetControl (CvModulationPanel* manager, CvParameter* parameter, juce::Component* control);

    CvParameter* parameter;
    CvModulationPanel* manager;

protected:
    ~AutomatableCvButtonGeneric() = default;

private:
    juce::Button* const button;
};
