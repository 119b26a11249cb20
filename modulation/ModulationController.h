#pragma once

#include "framework/processor/ModulationContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ModulationComponent;
class ModulationManager;
class Modulator;

// The left part of a slot: the type menu, the type's icon (a click folds the
// slot) and the slot's modulator, which it replaces when another type is
// picked, carrying knob values and cables over.
class ModulationController : public juce::Component, public juce::ComboBox::Listener, public juce::Button::Listener
{
public:
    ModulationController (ModulationManager* manager, ModulationComponent* slot);
    ~ModulationController() override;

    // Creates the modulator of the type (the fallback type for an id this
    // build does not create) and installs it.
    void setModulatorType (int typeId, const juce::XmlElement* carried);
    // Installs a modulator in place of the current one: cables and carried
    // values move over, and the outputs change when the fixed output count does.
    void installModulator (std::unique_ptr<Modulator> newModulator, const juce::XmlElement* carried);
    void loadType (const juce::XmlElement& element);

    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;

    void refreshIcon();
    void setIconColour (juce::Colour colour);
    void layoutControls();
    void applyColourScheme();

    Modulator* getModulator() const noexcept { return modulator.get(); }
    float getNextValue (const ModulationContext* context);
    void writeState (juce::XmlElement& element);
    juce::ComboBox& getTypeBox() noexcept { return typeBox; }
    juce::ImageButton& getIconButton() noexcept { return *iconButton; }
    const juce::Image& getIcon() const noexcept { return icon; }

    void paint (juce::Graphics&) override {}

private:
    void fillTypeMenu();

    ModulationManager* manager;
    ModulationComponent* slot;
    juce::Image icon;
    juce::Colour iconColour { 0xff000000 };
    std::unique_ptr<Modulator> modulator;
    juce::ComboBox typeBox;
    std::unique_ptr<juce::ImageButton> iconButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationController)
};
