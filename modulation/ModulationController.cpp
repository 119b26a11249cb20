/*
 * Picking an entry in the type menu writes the current modulator's state to XML, creates a
 * modulator of the new type and installs it in the old one's place. The whole swap runs inside one
 * structure change of the manager, so the audio thread does not run its pass meanwhile. Loading
 * takes the same path without carried state and then reads the stored values into the new
 * modulator. Layout goes from the modulator to this component: its width decides the controller's,
 * and the icon's size decides where the menu starts.
 */
#include "modulation/ModulationController.h"

#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFlatComboBoxLookFeel.h"
#include "modulation/ModulationComponent.h"
#include "modulation/ModulationManager.h"
#include "modulation/Modulator.h"
#include "modulation/ModulatorTypes.h"

namespace
{
    constexpr int minimumWidth = 120;
    constexpr float iconScale = 0.2f;
} // namespace

ModulationController::ModulationController (ModulationManager* m, ModulationComponent* owningSlot)
    : manager (m),
      slot (owningSlot)
{
    // The size comes first because layoutControls() passes this height on to the modulator; the
    // modulator must exist by then too.
    setSize (100, 80);

    modulator = ModulatorTypes::create (ModulatorTypes::sine, manager, slot);

    fillTypeMenu();
    typeBox.setSelectedId (ModulatorTypes::sine, juce::dontSendNotification);
    addAndMakeVisible (typeBox);
    typeBox.addListener (this);

    iconButton = std::make_unique<juce::ImageButton>();
    addAndMakeVisible (*iconButton);
    iconButton->addListener (this);

    layoutControls();
}

ModulationController::~ModulationController()
{
    typeBox.removeListener (this);
    typeBox.setLookAndFeel (nullptr);
    iconButton->removeListener (this);
}

void ModulationController::fillTypeMenu()
{
    for (auto* type = ModulatorTypes::begin(); type != ModulatorTypes::end(); ++type)
    {
        if (juce::String (type->menuText).isEmpty())
            continue;

        if (type->needsGainReduction && ! manager->isGainReductionAvailable())
            continue;

        typeBox.addItem (type->menuText, type->id);
        // A type that cannot be created here stays in the menu but is greyed out.
        typeBox.setItemEnabled (type->id, ModulatorTypes::isAvailable (type->id));
    }
}

//==============================================================================
void ModulationController::setModulatorType (int typeId, const juce::XmlElement* carried)
{
    installModulator (ModulatorTypes::create (typeId, manager, slot), carried);
}

void ModulationController::installModulator (std::unique_ptr<Modulator> newModulator, const juce::XmlElement* carried)
{
    const ModulationManager::ScopedStructureChange change (*manager);

    if (carried != nullptr)
    {
        // Cables move while both modulators exist, since each is looked up by its old socket and
        // given a new one.
        manager->transferConnections (modulator.get(), newModulator.get());
        newModulator->readState (*carried);
    }

    const int oldCount = modulator != nullptr ? modulator->getFixedOutputCount() : 0;
    const int newCount = newModulator->getFixedOutputCount();

    // Saved before the outputs are touched, and under the old count, so that a later return to
    // that count can bring the layout back.
    slot->saveLayout (oldCount);

    if (modulator != nullptr)
        removeChildComponent (modulator.get());

    // Whatever still ends at the old modulator's sockets goes with it.
    modulator = std::move (newModulator);
    addAndMakeVisible (*modulator);

    if (oldCount != newCount)
    {
        // Cables leave the outputs before rebuildOutputs() changes them, and the saved layout
        // needs the new outputs in place.
        manager->removeOutputConnections (slot);
        slot->rebuildOutputs();
        slot->restoreLayout (newCount);
    }

    refreshIcon();
    manager->updateLayout (false);
}

void ModulationController::loadType (const juce::XmlElement& element)
{
    const int typeId =
        ModulatorTypes::findIdForKey (element.getStringAttribute ("type"), manager->isGainReductionAvailable());
    setModulatorType (typeId, nullptr);
    typeBox.setSelectedId (typeId, juce::dontSendNotification);
    modulator->readState (element);

    if (modulator->getFixedOutputCount() > 0)
        slot->rebuildOutputs();
}

void ModulationController::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &typeBox)
        return;

    // The old modulator must be written out before the swap destroys it; the new one reads what it
    // can use from this element.
    juce::XmlElement carried ("newModulator");
    modulator->writeState (carried);
    setModulatorType (typeBox.getSelectedId(), &carried);
}

void ModulationController::buttonClicked (juce::Button* button)
{
    if (button != iconButton.get())
        return;

    slot->setMinimized (! slot->isMinimized());
}

//==============================================================================
void ModulationController::refreshIcon()
{
    icon = modulator->createIcon (iconColour);
    iconButton->setImages (false, true, true, icon, 1.0f, juce::Colours::transparentBlack, icon, 0.5f,
                           juce::Colours::transparentBlack, icon, 0.5f, juce::Colours::transparentBlack);
}

void ModulationController::setIconColour (juce::Colour colour)
{
    if (colour == iconColour)
        return;

    iconColour = colour;
    refreshIcon();
}

void ModulationController::layoutControls()
{
    addAndMakeVisible (*modulator);
    // A modulator just installed was added last and lies on top, so the icon and the menu are
    // raised above it again.
    iconButton->toFront (false);
    typeBox.toFront (false);

    modulator->setMinimized (slot->isMinimized());
    typeBox.setVisible (! slot->isMinimized());

    modulator->setSize (modulator->getWidth(), getHeight());
    setSize (juce::jmax (modulator->getWidth(), minimumWidth), getHeight());
    modulator->setTopLeftPosition (0, 0);

    // The icon is drawn before its size is used: 100 pixels wide gives a button 20 wide that ends
    // at x = 26, and a menu that starts at 17 + 12 = 29.
    refreshIcon();

    const int iconWidth = (int) (icon.getWidth() * iconScale);
    iconButton->setBounds (6, 3, iconWidth, (int) (icon.getHeight() * iconScale));
    typeBox.setBounds ((int) (icon.getWidth() * iconScale - 3) + 12, 3, 86, 17);

    repaint();
}

void ModulationController::applyColourScheme()
{
    typeBox.setLookAndFeel (manager->getComboLookAndFeel());

    if (auto* scheme = manager->getColourScheme())
        typeBox.setColour (juce::ComboBox::textColourId, scheme->getTextColour());

    modulator->applyColourScheme();
}

float ModulationController::getNextValue (const ModulationContext* context)
{
    return modulator->getNextValue (context);
}

void ModulationController::writeState (juce::XmlElement& element)
{
    modulator->writeState (element);
}
