/*
 * Forms one slot of the modulation panel: a controller holding the modulator, with the output
 * columns to its right. Columns come and go inside the manager's structure changes, and
 * updateLayout then places them and sets the slot's width. The slot's state goes to XML and back,
 * and whole snapshots are cached by output count so that cables can be restored later. A right
 * click opens a menu whose answer arrives later in handleMenuResult, which duplicates or removes
 * the slot or links a control to an automation slot.
 */
#include "modulation/ModulationComponent.h"

#include "framework/controls/CvParamControl.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFlatComboBoxLookFeel.h"
#include "framework/lookandfeel/CvFlatSliderLookFeel.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvPluginProcessor.h"
#include "modulation/ModulationController.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationOutput.h"
#include "modulation/ModulationSlider.h"
#include "modulation/ModulationStateValues.h"
#include "modulation/Modulator.h"
#include "modulation/PinComponent.h"

#include "framework/controls/AutomatableCvSVGButton.h"

namespace
{
    constexpr int slotWidth = 100;
    constexpr int slotHeight = 80;
    constexpr int minimizedOutputsX = 32;
    // A stored slot never gets more output columns than this.
    constexpr int maxStoredOutputs = 64;
    // The automation entries are offered only right after a control recorded
    // its right-click, that is, when the press fell on that control.
    constexpr juce::int64 rightClickWindowMs = 50;

    // The ids start at 1 because a PopupMenu reports 0 when it is dismissed. The automation slots
    // take ids 4 to 19, so a new entry needs an id outside that range; numAutomationSlots is a
    // count, not an id.
    enum MenuIds
    {
        duplicateId = 1,
        removeId = 2,
        removeAutomationId = 3,
        firstAutomationSlotId = 4,
        numAutomationSlots = 16
    };
} // namespace

ModulationComponent::ModulationComponent (ModulationManager* m)
    : manager (m)
{
    serial = manager->takeNextSlotSerial();
    setSize (slotWidth, slotHeight);

    controller = std::make_unique<ModulationController> (manager, this);
    controller->setBounds (0, 0, controller->getWidth(), getHeight());
    addAndMakeVisible (*controller);

    // Needs the controller made above, because addOutput ends in updateLayout, which lays it out
    // and reads its width.
    addOutput();

    // The layout gives the slot the colour of its position; until then it
    // shows a hue of its own.
    colour = juce::Colour::fromHSV (juce::Random().nextFloat(), 0.5f, 0.5f, 1.0f);

    // A press anywhere inside the slot reaches mouseDown, for the context menu.
    addMouseListener (this, true);

    // Placeholders let saveLayout replace an entry by its count from the start. They have no
    // "connections" child, by which restoreLayout knows that nothing was saved.
    for (int i = 0; i < numLayoutCacheEntries; ++i)
        layoutCache.add (new juce::XmlElement ("blank"));
}

ModulationComponent::~ModulationComponent()
{
    removeMouseListener (this);

    // Outputs and controller are deleted here, not left to the members' own destruction, so that
    // their removal falls inside the structure change.
    const ModulationManager::ScopedStructureChange change (*manager);
    deleteAllOutputs();
    controller.reset();
}

Modulator* ModulationComponent::getModulator() const noexcept
{
    return controller->getModulator();
}

void ModulationComponent::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

//==============================================================================
void ModulationComponent::addOutput()
{
    appendOutput();
    updateLayout();
}

// Adds a column without placing it, so that readOutputs can add many and lay them out once.
// Whoever calls it must call updateLayout afterwards.
ModulationOutput* ModulationComponent::appendOutput()
{
    const ModulationManager::ScopedStructureChange change (*manager);

    auto* output = outputs.add (new ModulationOutput (manager, this));
    output->setKnobLookAndFeel (manager->getAmpKnobLookAndFeel());
    addAndMakeVisible (output);
    output->getPin()->setVisible (manager->isModulationVisible());
    return output;
}

void ModulationComponent::deleteOutput (int i)
{
    const ModulationManager::ScopedStructureChange change (*manager);

    // Removing the output takes its socket and its scale's socket with it, and
    // every cable at either of them.
    outputs.remove (i);
}

void ModulationComponent::deleteAllOutputs()
{
    // deleteOutput opens a change of its own within this one, so these scopes have to nest. The
    // outer one makes the whole removal a single change.
    const ModulationManager::ScopedStructureChange change (*manager);

    while (! outputs.isEmpty())
        deleteOutput (outputs.size() - 1);
}

PinComponent* ModulationComponent::getOutputPin (int i) const noexcept
{
    // OwnedArray's [] gives null for an index out of range, so a column that is not there yields
    // no pin.
    if (auto* output = outputs[i])
        return output->getPin();

    return nullptr;
}

// Counts from 1, as 0 means the pin is not one of this slot's outputs. The third column's pin
// gives 3, whereas getOutputPin takes 2 for it.
int ModulationComponent::indexOfOutputPin (const PinComponent* pin) const noexcept
{
    for (int i = 0; i < outputs.size(); ++i)
        if (outputs.getUnchecked (i)->getPin() == pin)
            return i + 1;

    return 0;
}

// A modulator with a fixed count gets exactly that many columns. For the others, each cabled
// column stays and one free column stands at the end: with A cabled, B free and C cabled, B goes
// and a new D follows C.
void ModulationComponent::rebuildOutputs()
{
    const ModulationManager::ScopedStructureChange change (*manager);

    const int fixedCount = getModulator()->getFixedOutputCount();

    if (fixedCount > 0)
    {
        while (outputs.size() < fixedCount)
            addOutput();

        // Surplus columns go from the end whether cabled or not, and take their cables with them.
        while (outputs.size() > fixedCount)
            deleteOutput (outputs.size() - 1);

        refreshOutputNames();
    }
    else
    {
        // i stays put after a deletion because the next column moves into its place. The bound is
        // read anew each time and spares the last column, which is judged after the loop.
        for (int i = 0; i < outputs.size() - 1;)
        {
            if (manager->isConnected (outputs.getUnchecked (i)->getPin()))
                ++i;
            else
                deleteOutput (i);
        }

        if (outputs.isEmpty() || manager->isConnected (outputs.getLast()->getPin()))
            addOutput();
    }

    updateLayout();
}

void ModulationComponent::refreshOutputNames()
{
    const int count = juce::jmin (getModulator()->getFixedOutputCount(), (int) Modulator::maxFixedOutputs);

    // Columns may be fewer than the modulator's outputs while they are being rebuilt, so missing
    // ones are skipped.
    for (int i = 0; i < count; ++i)
        if (auto* output = outputs[i])
            output->setOutputName (getModulator()->getOutputName (i));
}

void ModulationComponent::updateLayout()
{
    // Comes first because the columns start at the controller's width.
    controller->layoutControls();

    int x = minimized ? minimizedOutputsX : controller->getWidth();

    for (auto* output : outputs)
    {
        // Set before getWidth is read below, so that the column's width in its new form is the one
        // counted. With a controller 60 wide and three columns of 20, they stand at 60, 80 and 100
        // and the slot becomes 120 wide.
        output->setMinimized (minimized);
        output->setTopLeftPosition (x, 0);
        x += output->getWidth();
    }

    // Minimized columns start at 32 regardless of the controller's width, so the slot must still
    // be made wide enough for the modulator. Two columns of 10 end at 52, which asks for 57 unless
    // the modulator reaches further.
    if (minimized)
        x = juce::jmax (x + 5, getModulator()->getRight());

    setSize (x, getHeight());
}

//==============================================================================
void ModulationComponent::updateControlRate()
{
    controller->getModulator()->updateControlRate();
}

void ModulationComponent::syncControls()
{
    getModulator()->syncControls();

    for (auto* output : outputs)
        output->syncKnob();
}

// Without a scheme the colours stay as they are, but the columns still get their looks.
void ModulationComponent::applyColourScheme()
{
    if (auto* scheme = manager->getColourScheme())
        controller->setIconColour (scheme->getTextColour());

    controller->applyColourScheme();

    for (auto* output : outputs)
    {
        if (auto* scheme = manager->getColourScheme())
            output->applyColourScheme (*scheme);

        // The column takes the knob look; its scale knob keeps the AMP look.
        output->setLookAndFeel (manager->getKnobLookAndFeel());
        output->setKnobLookAndFeel (manager->getAmpKnobLookAndFeel());
    }
}

//==============================================================================
void ModulationComponent::writeState (juce::XmlElement& element)
{
    element.setAttribute ("index", index);
    element.setAttribute ("bipolar", bipolar ? 1 : 0);
    element.setAttribute ("tempoSync", tempoSync ? 1 : 0);
    element.setAttribute ("minimized", minimized ? 1 : 0);

    auto* outputList = element.createNewChildElement ("outputs");

    for (int i = 0; i < outputs.size(); ++i)
        outputs.getUnchecked (i)->writeState (*outputList->createNewChildElement ("out_" + juce::String (i)));

    controller->writeState (element);
}

void ModulationComponent::readState (const juce::XmlElement& element)
{
    const ModulationManager::ScopedStructureChange change (*manager);

    // The old columns go even if the element has no "outputs" child; rebuildOutputs copes with an
    // empty list.
    deleteAllOutputs();

    if (auto* outputList = element.getChildByName ("outputs"))
        readOutputs (*outputList);

    controller->loadType (element);

    // Shows at the next updateLayout, as nothing after this line lays the slot out. A state
    // without the attribute keeps the present setting.
    if (element.hasAttribute ("minimized"))
        minimized = element.getBoolAttribute ("minimized");
}

void ModulationComponent::readOutputs (const juce::XmlElement& outputList)
{
    // Laid out once, when all are there: laying the slot out for each one
    // placed every column again and again, on screen at each step.
    for (auto* child : ModulationStateValues::entriesOf (outputList))
    {
        // Columns already present count towards the limit, so the callers delete them first.
        // Stored entries past the limit are dropped.
        if (outputs.size() >= maxStoredOutputs)
            break;

        appendOutput()->readState (*child);
    }

    updateLayout();
}

void ModulationComponent::saveLayout (int outputCount)
{
    const ModulationManager::ScopedStructureChange change (*manager);

    auto snapshot = std::make_unique<juce::XmlElement> (manager->writeSlotXml (this));

    // The cache takes ownership, and set deletes the entry it replaces, so a pointer to a cached
    // layout must not be kept across a save.
    if (juce::isPositiveAndBelow (outputCount, layoutCache.size()))
        layoutCache.set (outputCount, snapshot.release());
    else
        layoutCache.add (snapshot.release());
}

void ModulationComponent::restoreLayout (int outputCount)
{
    if (! juce::isPositiveAndBelow (outputCount, layoutCache.size()))
        return;

    const ModulationManager::ScopedStructureChange change (*manager);

    // Copied: reading connections may save another layout into the cache.
    const juce::XmlElement snapshot (*layoutCache[outputCount]);

    if (snapshot.getChildByName ("connections") == nullptr)
        return;

    // Entry 0 also brings back the columns with their stored settings; for other counts the
    // present columns stay and just the cables are read.
    if (outputCount == 0)
    {
        if (auto* mods = snapshot.getChildByName ("mods"))
        {
            if (auto* slotElement = ModulationStateValues::entriesOf (*mods).getFirst())
            {
                if (auto* outputList = slotElement->getChildByName ("outputs"))
                {
                    // Reached only once stored columns are found, so a snapshot without them
                    // leaves the present ones alone.
                    deleteAllOutputs();
                    readOutputs (*outputList);
                }
            }
        }
    }

    // The slot's index is looked up now, because it may have changed since the snapshot was taken.
    manager->readConnections (snapshot, manager->indexOfSlot (this));
}

void ModulationComponent::setMinimized (bool shouldBeMinimized)
{
    {
        const ModulationManager::ScopedStructureChange change (*manager);
        // The inner block ends the structure change before the manager lays out the slots.
        minimized = shouldBeMinimized;
    }

    manager->updateLayout (false);
}

//==============================================================================
void ModulationComponent::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 10.0f, 2.0f);
}

void ModulationComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown() || (e.mods.isCtrlDown() && e.mods.isAltDown()))
        return;

    CvParameter* parameter = nullptr;

    // The control under the mouse handles the press before this listener does, so its record is
    // fresh: one made 30 ms ago counts. One made 400 ms ago belongs to an earlier click, and the
    // menu then has no automation entries.
    if (juce::Time::currentTimeMillis() - manager->getLastRightClickTime() < rightClickWindowMs)
        parameter = manager->getLastRightClickedParameter();

    juce::PopupMenu menu;
    menu.setLookAndFeel (manager->getComboLookAndFeel());
    menu.addItem (duplicateId, "Duplicate Modulator", manager->getNumSlots() < ModulationManager::maxSlots);
    menu.addItem (removeId, "Remove Modulator");

    if (parameter != nullptr)
    {
        const auto& name = parameter->xmlName;
        // -1 stands for no link and matches no k below, so all sixteen entries are enabled and
        // none is ticked. With a link to slot 3, "Modulation Control 4" is ticked and cannot be
        // chosen again.
        const int linkedSlot = parameter->modulationSlot != nullptr ? parameter->modulationSlot->slotIndex : -1;

        if (linkedSlot >= 0)
            menu.addItem (removeAutomationId, "Remove " + name + " Automation");

        juce::PopupMenu slotMenu;

        for (int k = 0; k < numAutomationSlots; ++k)
            slotMenu.addItem (firstAutomationSlotId + k, "Modulation Control " + juce::String (k + 1), k != linkedSlot,
                              k == linkedSlot);

        menu.addSubMenu ("Add " + name + " to Automation Slot", slotMenu);
    }

    // The menu returns at once and answers later, when the slot or the parameter may be gone; weak
    // references turn null in that case.
    juce::Component::SafePointer<ModulationComponent> safeThis (this);
    juce::WeakReference<CvParameter> weakParameter (parameter);
    // Shown for this slot, so JUCE scales the menu with the editor; placed
    // where the click was.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (
                            juce::Rectangle<int>().withPosition (e.getScreenPosition())),
                        [safeThis, weakParameter] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleMenuResult (result, weakParameter.get());
                        });
}

void ModulationComponent::handleMenuResult (int result, CvParameter* parameter)
{
    if (result == duplicateId)
    {
        manager->duplicateModulator (this);
        return;
    }

    if (result == removeId)
    {
        // Deletes this slot.
        manager->removeModulator (this);
        return;
    }

    // Only this slot's own parameters are linked here; one that went with a
    // type change while the menu was open arrives as null.
    bool belongsHere = false;

    for (auto* slider : getModulator()->getSliders())
        belongsHere = belongsHere || slider->getParameter() == parameter;

    for (auto* button : getModulator()->getButtons())
        belongsHere = belongsHere || button->parameter == parameter;

    for (auto* output : outputs)
        belongsHere = belongsHere || output->getScaleParameter() == parameter;

    // The null test is needed besides belongsHere, since a control without a parameter would match
    // null in the loops above.
    if (parameter == nullptr || ! belongsHere)
        return;

    // Null when the parameter has no control or one of another kind. Linking and unlinking still
    // go ahead; only the index for the host's highlight is skipped.
    auto* control = dynamic_cast<CvParamControl*> (parameter->control);

    if (result == removeAutomationId)
    {
        manager->unlinkFromAutomationSlot (parameter);

        if (control != nullptr)
            control->parameterIndex = -1;
    }
    else if (result >= firstAutomationSlotId && result < firstAutomationSlotId + numAutomationSlots)
    {
        // Undoes the offset of the menu ids: id 7 gives slot 3, shown as "Modulation Control 4".
        // If the processor's first modulation parameter were number 200, the control would get
        // index 203, and only when the link succeeds.
        const int slotIndex = result - firstAutomationSlotId;

        // So that the host's highlight of that automation parameter marks the control.
        if (manager->linkToAutomationSlot (parameter, slotIndex) && control != nullptr)
            if (auto* processor = manager->getProcessor())
                control->parameterIndex = processor->getFirstModulationParameterIndex() + slotIndex;
    }
}
