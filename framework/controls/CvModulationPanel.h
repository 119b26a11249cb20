#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvParameter;

// The modulation panel as the editor base and the modulator controls use it.
// The modulation system implements it (ModulationManager, which is the panel
// itself); the processor's manager gives it (CvModulationManager::getPanel).
// Message thread only.
class CvModulationPanel
{
public:
    // The panel: an open editor lays it over its whole area, on top, and takes
    // it out again when it goes, never deleting it.
    virtual juce::Component& getComponent() noexcept = 0;

    virtual bool isModulationVisible() const noexcept = 0;
    // The height the editor adds for the panel's slot row while modulation is shown.
    virtual int getPanelHeight() const = 0;
    // The editor's poll: modulator controls follow their parameters.
    virtual void refreshControls() = 0;
    virtual void setInterfaceScale (float scale) noexcept = 0;
    virtual void applyColourScheme() = 0;
    virtual void setTypeface (const juce::Font& typeface, float factor) = 0;
    // Whether the editor the panel is in can be seen; the panel's looks rest while it cannot.
    virtual void setShownOnScreen (bool shown) = 0;

    //==============================================================================
    // The links of modulator controls to the automation slots.
    // A right-click on a modulator control: the slot's menu offers the links for that parameter.
    virtual void recordRightClick (CvParameter* parameter) = 0;
    virtual void removeAutomationBadge (juce::Component* control) = 0;
    // Links the parameter as a control's entry in a stored rack says (its
    // "automationIndex"), if it says so.
    virtual void restoreAutomationLink (CvParameter* parameter, const juce::XmlElement& entry) = 0;

protected:
    ~CvModulationPanel() = default;
};
