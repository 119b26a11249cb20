/*
 * Three buttons drive the modulation manager: one shows or hides the panel, one adds a slot and
 * one mutes. They are built from small layout records by a shared helper and report back through
 * buttonClicked(), which passes each click on to the manager. The manager owns the look they
 * share, so it has to outlive this component.
 */
#include "modulation/ModulationHeader.h"

#include "framework/controls/CvButton.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFlatToggleLookFeel.h"
#include "modulation/ModulationManager.h"

namespace
{
    struct HeaderButtonLayout
    {
        const char* name;
        const char* text;
        const char* tooltip;
        juce::Rectangle<int> bounds;
        bool toggles;
    };

    const HeaderButtonLayout showLayout {
        "ShowModulation", "MODULATION", "Show and Hide Modulation.", { 5, 0, 80, 16 }, true
    };
    const HeaderButtonLayout addLayout { "AddButton", "+", "Add Modulator.", { 150, 0, 20, 16 }, false };
    const HeaderButtonLayout muteLayout { "MuteButton", "MUTE ALL", "Mute all modulation.", { 175, 0, 80, 16 }, true };
} // namespace

ModulationHeader::ModulationHeader (ModulationManager* m)
    : manager (m)
{
    // This look is shared, so the box style shows on every control that uses it. With a null look
    // the buttons fall back to their parent's.
    auto* toggleLook = manager->getToggleLookAndFeel();

    if (toggleLook != nullptr)
        toggleLook->boxStyle = true;

    auto make = [this, toggleLook] (const HeaderButtonLayout& layout)
    {
        auto button = std::make_unique<CvButton> (layout.name);
        button->setButtonText (layout.text);
        button->setTooltip (layout.tooltip);
        button->setBounds (layout.bounds);
        button->setClickingTogglesState (layout.toggles);
        button->setLookAndFeel (toggleLook);
        button->addListener (this);
        addAndMakeVisible (*button);
        return button;
    };

    showButton = make (showLayout);
    addButton = make (addLayout);
    muteButton = make (muteLayout);

    addButton->setVisible (manager->isModulationVisible());
}

ModulationHeader::~ModulationHeader()
{
    // The buttons let go of the manager's look before they are destroyed.
    for (auto* button : { showButton.get(), addButton.get(), muteButton.get() })
        button->setLookAndFeel (nullptr);
}

juce::Button& ModulationHeader::getShowButton() noexcept
{
    return *showButton;
}
juce::Button& ModulationHeader::getAddButton() noexcept
{
    return *addButton;
}
juce::Button& ModulationHeader::getMuteButton() noexcept
{
    return *muteButton;
}

void ModulationHeader::buttonClicked (juce::Button* button)
{
    // The button toggles itself before it tells its listeners, so the state read here is already
    // the new one.
    if (button == showButton.get())
    {
        // The editor's next size refresh lays the panel out.
        manager->setModulationVisible (showButton->getToggleState());
    }
    else if (button == addButton.get())
    {
        manager->addModulator();

        // The button goes once the rack holds maxSlots slots; removing a slot brings it back.
        if (manager->getNumSlots() > ModulationManager::maxSlots - 1)
            addButton->setVisible (false);
    }
    else if (button == muteButton.get())
    {
        manager->setMuted (muteButton->getToggleState());
    }
}

void ModulationHeader::paint (juce::Graphics& g)
{
    auto colour = juce::Colours::black;

    if (auto* scheme = manager->getColourScheme())
        colour = scheme->getTextColour();

    g.setColour (colour);
    // The line is centred on the top edge, so of its 2 pixels the lower one falls inside the
    // component.
    g.drawLine (0.0f, 0.0f, (float) getWidth(), 0.0f, 2.0f);
}
