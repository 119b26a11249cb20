/*
 * Owns the modulator slots and the cables between sockets, and keeps a list of sockets that it
 * does not own. The audio thread runs a prepared pass over them, while edits open a
 * ScopedStructureChange that keeps the pass out and rebuilds it at the end. Cables are deleted
 * before the slots or sockets they refer to. Dragging, loading and type changes all make their
 * cables through connect(). Layout runs on its own path and skips a hidden panel that nothing has
 * changed. State is written from the live rack, or from a pending state that has not been applied
 * yet.
 */
#include "modulation/ModulationManager.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFlatComboBoxLookFeel.h"
#include "framework/lookandfeel/CvFlatSliderLookFeel.h"
#include "framework/lookandfeel/CvFlatToggleLookFeel.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvPluginProcessor.h"
#include "modulation/ConnectorComponent.h"
#include "modulation/ModulationComponent.h"
#include "modulation/ModulationHeader.h"
#include "modulation/ModulationOutput.h"
#include "modulation/ModulationSlider.h"
#include "modulation/ModulationStateValues.h"
#include "modulation/ModulationViewport.h"
#include "modulation/Modulator.h"
#include "modulation/PinComponent.h"

#include <thread>

namespace
{
    // Stands in until a tempo arrives, and again whenever the reported one is unusable.
    constexpr float fallbackBpm = 120.0f;
    constexpr int defaultSlotCount = 2;
    // What an absent index reads as in a stored connection.
    constexpr int absentIndex = 999;
    const juce::Colour badgeColour (0, 172, 232);
    constexpr int badgeSize = 16;

    // The hue of a slot's position: pairs of opposite hues, 20 degrees apart.
    juce::Colour slotColour (int index)
    {
        // Slots 0, 1, 2 and 3 get 0, 180, 20 and 200 degrees. Slot 18 comes to 180 degrees and so
        // repeats the hue of slot 1.
        const float hueDegrees = 20.0f * (float) (index / 2) + ((index % 2) != 0 ? 180.0f : 0.0f);
        return juce::Colour::fromHSV (hueDegrees / 360.0f, 1.0f, 1.0f, 1.0f);
    }

    // Unlike findSlotOfPin(), this also counts the scale sockets of the outputs, because cables
    // ending there have to go when the slot does.
    bool slotOwnsTarget (const ModulationComponent& slot, const PinComponent* pin)
    {
        auto* modulator = slot.getModulator();

        for (auto* slider : modulator->getSliders())
            if (slider->getParameter()->getInputPin() == pin)
                return true;

        // The cast is there because the array holds non-const pointers; the socket is compared,
        // not changed.
        if (modulator->getTriggerPins().contains (const_cast<PinComponent*> (pin)))
            return true;

        for (int i = 0; i < slot.getNumOutputs(); ++i)
            if (slot.getOutput (i)->getScalePin() == pin)
                return true;

        return false;
    }
} // namespace

namespace
{
    // The audio thread's side of the handshake: it announces its pass, then looks
    // for a change under way; the change announces itself, then waits for the
    // pass. Both in sequentially consistent order, so one of them always sees the
    // other.
    class ScopedPass
    {
    public:
        ScopedPass (std::atomic<bool>& running, const std::atomic<bool>& busy) noexcept
            : passRunning (running)
        {
            passRunning.store (true);
            allowed = ! busy.load();

            // A refused pass takes its announcement back at once, otherwise the waiting change
            // would go on spinning.
            if (! allowed)
                passRunning.store (false, std::memory_order_release);
        }

        ~ScopedPass()
        {
            // Release order makes what the pass wrote visible to the change that has been waiting
            // for this flag to drop.
            if (allowed)
                passRunning.store (false, std::memory_order_release);
        }

        bool mayRun() const noexcept { return allowed; }

    private:
        std::atomic<bool>& passRunning;
        bool allowed = false;
    };
} // namespace

// Changes nest: the lock can be taken again by the same thread, and the depth lets the outermost
// change alone do the waiting and the rebuilding. A change must not be opened from inside a pass,
// as it would wait for the flag its own thread has set.
ModulationManager::ScopedStructureChange::ScopedStructureChange (ModulationManager& manager)
    : owner (manager),
      lock (manager.structureLock)
{
    if (owner.structureChangeDepth++ == 0)
    {
        // The serial rises at the start and again at the end. From 4 it goes to 5, a layout made
        // inside the change records 5, and the end makes it 6, so the next updateLayout() does not
        // take the panel for untouched.
        ++owner.structureSerial;
        owner.structureBusy.store (true);

        // The busy flag is already up, so no new pass can begin; what is left is to wait for one
        // that is running.
        while (owner.passRunning.load())
            std::this_thread::yield();
    }
}

ModulationManager::ScopedStructureChange::~ScopedStructureChange()
{
    if (--owner.structureChangeDepth == 0)
    {
        ++owner.structureSerial;
        // The pass is rebuilt while the busy flag is still up, so the audio thread does not meet
        // lists that point at deleted slots or sockets.
        owner.rebuildPass();
        owner.structureBusy.store (false);

        // Cables may have come to or gone from a trigger's socket.
        if (juce::MessageManager::existsAndIsCurrentThread())
            owner.panelClock.update();
    }
}

// The order matters: the header reads the toggle look in its constructor, setTypeface() writes to
// the four looks, and resetToDefault() lays out the viewport and the header, so those have to
// exist before it.
ModulationManager::ModulationManager (CvPluginProcessor* owner)
    : processor (owner)
{
    comboLookAndFeel = std::make_unique<CvFlatComboBoxLookFeel>();
    knobLookAndFeel = std::make_unique<CvFlatSliderLookFeel> (juce::Colour (0xff000000));
    ampKnobLookAndFeel = std::make_unique<CvFlatSliderLookFeel> (juce::Colour (0xff000000));
    toggleLookAndFeel = std::make_unique<CvFlatToggleLookFeel> (juce::Colour (0xffdd0b0b), juce::Colour (0xffd3d3d3));

    tempoSync.bpm = fallbackBpm;
    lastRightClickTime = juce::Time::currentTimeMillis();

    slotRow.setSize (0, slotRowHeight);
    viewport = std::make_unique<ModulationViewport> (this, &slotRow);
    addAndMakeVisible (*viewport);
    header = std::make_unique<ModulationHeader> (this);
    addAndMakeVisible (*header);

    setTypeface (CvFonts::getFuturaTypeface(), 1.0f);
    ampKnobLookAndFeel->bipolar = true;

    resetToDefault();
}

ModulationManager::~ModulationManager()
{
    {
        // Cables go first, then the slots whose sockets they end at. The scope closes before the
        // header and viewport go, which rebuilds the pass without any slot.
        const ScopedStructureChange change (*this);

        cancelCableDrag();
        deleteAllCables();
        deleteAllSlots();
        automationBadges.clear();
        badgedControls.clear();
    }

    // The header's destructor detaches its buttons from the toggle look, so it must run while this
    // object still holds that look.
    header.reset();
    viewport.reset();

    const ScopedStructureChange change (*this);

    // Input sockets of product parameters are deleted with their parameters,
    // after this manager: they must not call back into it.
    for (auto* pin : sockets)
        pin->forgetManager();

    sockets.clear();
}

//==============================================================================
bool ModulationManager::processSample (const ModulationContext* context)
{
    return processSamples (context, 1);
}

bool ModulationManager::processSamples (const ModulationContext* contexts, int count)
{
    // During a load the block is turned away before the handshake, so the modulators do not
    // advance.
    if (count <= 0 || loading.load (std::memory_order_acquire))
        return false;

    // One handshake for the whole run: a change waits for the run to end.
    const ScopedPass pass (passRunning, structureBusy);

    if (! pass.mayRun())
        return false;

    // Read once, so a mute that arrives in the middle of the block takes effect with the next
    // call.
    const bool mute = muted.load (std::memory_order_relaxed);
    bool tick = false;

    while (count > 0)
    {
        // A run ends at the next control tick, at the end of the block or at the longest run the
        // pass takes, whichever comes first. With a period of 64, a counter at 60 and runs of at
        // least 64 allowed, 100 samples split into 4, 64 and 32. The counter stays below the
        // period between runs, so a run is at least one sample long.
        const int run = juce::jmin (count, controlRatePeriod - sampleCounter, ModulationPass::maxRunLength);
        modulationPass.run (contexts, run, mute);
        contexts += run;
        count -= run;
        sampleCounter += run;
        // Set anew by each run, so the return value tells whether the block ended exactly on a
        // control tick.
        tick = sampleCounter >= controlRatePeriod;

        if (tick)
        {
            sampleCounter = 0;
            modulationPass.updateControlRates();
        }
    }

    return tick;
}

void ModulationManager::resetModulators()
{
    // Uses the same handshake as the pass. If a change or a load is under way, the reset is
    // skipped, not postponed.
    const ScopedPass pass (passRunning, structureBusy);

    if (! pass.mayRun() || loading.load())
        return;

    for (auto* slot : slots)
        slot->getModulator()->resetPhase();
}

void ModulationManager::setTempo (float bpm)
{
    // NaN, infinity and anything under 1 become 120, so the modulators do not get a tempo of zero
    // or below.
    tempoSync.bpm.store (std::isfinite (bpm) && bpm >= 1.0f ? bpm : fallbackBpm, std::memory_order_relaxed);
}

void ModulationManager::setSidechainAvailable (bool available)
{
    // Only stored: the followers that use it look for it on the message
    // thread, so the audio thread posts nothing.
    sidechainAvailable.store (available);
    // Stored after the value with release order: a thread that reads this flag with acquire order
    // also sees the availability.
    sidechainReported.store (true, std::memory_order_release);
}

//==============================================================================
void ModulationManager::appendNewSlot()
{
    const ScopedStructureChange change (*this);

    // The array takes ownership. The layout that follows gives the slot its index, colour and
    // bounds before it is shown; during a load that layout does nothing. There is no limit check
    // here, so callers keep to maxSlots themselves.
    auto* slot = slots.add (new ModulationComponent (this));
    updateLayout (false);
    slotRow.addAndMakeVisible (slot);
}

void ModulationManager::addModulator()
{
    // The same as asking for at least maxSlots slots; a full rack stays as it is.
    if (slots.size() > maxSlots - 1)
        return;

    appendNewSlot();
}

void ModulationManager::duplicateModulator (ModulationComponent* slot)
{
    if (slots.size() > maxSlots - 1)
        return;

    const ScopedStructureChange change (*this);
    const int index = slots.indexOf (slot);

    if (index < 0)
        return;

    auto* copy = new ModulationComponent (this);
    // The copy goes right behind its original, and the slots after it move up one index. From here
    // on the array owns it.
    insertSlot (copy, index + 1);

    juce::XmlElement element ("mod_" + juce::String (index));
    // The copy gets its settings through the same XML that saving uses, so what a slot does not
    // write is not duplicated.
    slot->writeState (element);
    copy->readState (element);

    // The copy may have read other outputs than its cables call for, so the outputs of the slots
    // are brought back in line.
    refreshSlots();
    updateLayout (false);

    if (slots.size() > maxSlots - 1)
        header->getAddButton().setVisible (false);
}

void ModulationManager::removeModulator (ModulationComponent* slot)
{
    const ScopedStructureChange change (*this);

    if (! slots.contains (slot))
        return;

    // Both directions go: cables from this slot's outputs, and cables from any slot into its
    // knobs, triggers or scale sockets. This has to happen while the slot still exists, as the
    // test asks it about its sockets.
    deleteCablesWhere (
        [slot] (const ConnectorComponent& cable)
        { return slot->indexOfOutputPin (cable.getSource()) > 0 || slotOwnsTarget (*slot, cable.getTarget()); });

    slots.removeObject (slot);
    // Other slots may have lost cables too, and for the ordinary types the number of outputs
    // follows the cables.
    refreshSlots();
    updateLayout (false);
    header->getAddButton().setVisible (true);
}

void ModulationManager::insertSlot (ModulationComponent* slot, int index)
{
    const ScopedStructureChange change (*this);

    // Takes ownership. The layout then renumbers the slots behind the new one.
    slots.insert (index, slot);
    updateLayout (false);
    slotRow.addAndMakeVisible (slot);
}

void ModulationManager::resetToDefault()
{
    const ScopedStructureChange change (*this);

    cancelCableDrag();
    deleteAllCables();
    deleteAllSlots();

    for (int i = 0; i < defaultSlotCount; ++i)
        appendNewSlot();
}

// Knobs are paired by xmlName and triggers by position. Cables whose socket has no partner are
// deleted, so none is left ending at the old modulator when it is destroyed. A null modulator on
// either side means there is nothing to move.
void ModulationManager::transferConnections (Modulator* oldModulator, Modulator* newModulator)
{
    if (oldModulator == nullptr || newModulator == nullptr)
        return;

    const ScopedStructureChange change (*this);

    auto moveCablesInto = [this] (PinComponent* oldPin, PinComponent* newPin)
    {
        if (oldPin == nullptr)
            return;

        // Collected first, because deleting a cable shortens the list this loop walks.
        juce::Array<ConnectorComponent*> arriving;

        for (auto* cable : cables)
            if (cable->getTarget() == oldPin)
                arriving.add (cable);

        for (auto* cable : arriving)
        {
            // A source may already have a cable to the new socket; the arriving one is dropped
            // then, which keeps to one cable per pair of sockets.
            if (newPin == nullptr || findCable (cable->getSource(), newPin) != nullptr)
            {
                deleteCable (cable);
                continue;
            }

            // Unlinking has to happen while the cable still names its old target, and linking
            // after the new one is set.
            cable->unlink();
            cable->setTarget (newPin);
            cable->link();
        }
    };

    for (auto* oldSlider : oldModulator->getSliders())
    {
        auto* parameter = oldSlider->getParameter();
        auto* newSlider = newModulator->findSlider (parameter->xmlName);
        moveCablesInto (PinComponent::of (parameter->getInputPin()),
                        newSlider != nullptr ? PinComponent::of (newSlider->getParameter()->getInputPin()) : nullptr);
    }

    // Trigger sockets share their names across types, so they pair by position.
    const auto oldTriggers = oldModulator->getTriggerPins();
    const auto newTriggers = newModulator->getTriggerPins();

    for (int i = 0; i < oldTriggers.size(); ++i)
        moveCablesInto (oldTriggers[i], newTriggers[i]);

    refreshSlots();
}

void ModulationManager::removeOutputConnections (ModulationComponent* slot)
{
    deleteCablesWhere ([slot] (const ConnectorComponent& cable)
                       { return slot->indexOfOutputPin (cable.getSource()) > 0; });
}

void ModulationManager::refreshSlots()
{
    // Holds one change over the loop, so the pass is rebuilt once and not for each slot.
    const ScopedStructureChange change (*this);

    // Outputs may go: a cable still being dragged from one goes first.
    cancelCableDrag();

    for (auto* slot : slots)
        slot->rebuildOutputs();

    updateLayout (false);
}

void ModulationManager::refreshControls()
{
    for (auto* slot : slots)
        slot->syncControls();
}

void ModulationManager::updateControlRates()
{
    for (auto* slot : slots)
        slot->updateControlRate();
}

// An index changes when slots are added or removed while the serial stays with its slot. Returns
// null if no slot has it.
ModulationComponent* ModulationManager::findSlotBySerial (int serial) const
{
    for (auto* slot : slots)
        if (slot->getSerial() == serial)
            return slot;

    return nullptr;
}

ModulationManager* ModulationManager::of (const CvPluginProcessor& processor) noexcept
{
    // The cast is unchecked: whatever the processor returns here has to be a ModulationManager or
    // null.
    return static_cast<ModulationManager*> (processor.getModulationManager());
}

//==============================================================================
std::unique_ptr<CvModulationSocket> ModulationManager::createInputSocket (const juce::String& key, float placementX,
                                                                          float placementY)
{
    // The caller owns the socket. The key is the name under which saved connections find it again.
    auto pin = std::make_unique<PinComponent> (this, true, false);
    pin->placementX = placementX;
    pin->placementY = placementY;
    pin->key = key;
    return pin;
}

void ModulationManager::registerPin (PinComponent* pin)
{
    const ScopedStructureChange change (*this);

    // The list does not own its sockets; each has to be unregistered before it is deleted.
    sockets.add (pin);
    pin->setVisible (modulationVisible);
}

void ModulationManager::unregisterPin (PinComponent* pin)
{
    const ScopedStructureChange change (*this);

    // No cable may outlive a socket it refers to.
    if (draggedCable != nullptr && (draggedCable->getSource() == pin || draggedCable->getTarget() == pin))
        cancelCableDrag();

    // The drag and the cables are dealt with before the socket leaves the list, while it can still
    // be compared with their ends.
    deleteCablesWhere ([pin] (const ConnectorComponent& cable)
                       { return cable.getSource() == pin || cable.getTarget() == pin; });

    sockets.removeFirstMatchingValue (pin);
}

// Looks at knobs and triggers alone. A scale socket, or a socket outside the rack, gives -1.
int ModulationManager::findSlotOfPin (const PinComponent* pin) const
{
    for (int i = 0; i < slots.size(); ++i)
    {
        auto* modulator = slots.getUnchecked (i)->getModulator();

        for (auto* slider : modulator->getSliders())
            if (slider->getParameter()->getInputPin() == pin)
                return i;

        if (modulator->getTriggerPins().contains (const_cast<PinComponent*> (pin)))
            return i;
    }

    return -1;
}

// A cable being dragged is held apart from the list and does not count as a connection.
bool ModulationManager::isConnected (const PinComponent* pin) const
{
    for (auto* cable : cables)
        if (cable->getSource() == pin || cable->getTarget() == pin)
            return true;

    return false;
}

ConnectorComponent* ModulationManager::findCable (const PinComponent* source, const PinComponent* target) const
{
    for (auto* cable : cables)
        if (cable->getSource() == source && cable->getTarget() == target)
            return cable;

    return nullptr;
}

void ModulationManager::removeConnection (ConnectorComponent* cable)
{
    const ScopedStructureChange change (*this);

    // The cable is taken off the list but not deleted, so ownership passes to the caller;
    // startCableDrag() can then take hold of it.
    cables.removeObject (cable, false);
    cable->unlink();
}

// Makes a cable from an output to an input. Null ends, two sockets of the same kind, ends in the
// wrong order and a pair that is already connected all return null and change nothing.
ConnectorComponent* ModulationManager::connect (PinComponent* source, PinComponent* target)
{
    if (source == nullptr || target == nullptr || source->isInput || ! target->isInput)
        return nullptr;

    const ScopedStructureChange change (*this);

    if (findCable (source, target) != nullptr)
        return nullptr;

    auto* cable = cables.add (new ConnectorComponent (this));
    addChildComponent (cable);
    cable->setVisible (modulationVisible);
    cable->setSource (source);
    cable->setTarget (target);
    // Linked last, once both ends are set.
    cable->link();
    return cable;
}

void ModulationManager::deleteCable (ConnectorComponent* cable)
{
    const ScopedStructureChange change (*this);
    cables.removeObject (cable, true);
}

void ModulationManager::deleteAllCables()
{
    const ScopedStructureChange change (*this);
    cables.clear (true);
}

void ModulationManager::deleteAllSlots()
{
    const ScopedStructureChange change (*this);
    slots.clear (true);
}

template <typename Predicate>
void ModulationManager::deleteCablesWhere (Predicate shouldDelete)
{
    const ScopedStructureChange change (*this);

    for (int i = 0; i < cables.size();)
    {
        // After a removal the index stays put, because the next cable has moved into its place:
        // with A, B and C, removing A puts B at 0, where it is tested next.
        if (shouldDelete (*cables.getUnchecked (i)))
            cables.remove (i, true);
        else
            ++i;
    }
}

// Works out which input sockets the pass has to visit and which sources feed a cable. It runs at
// the end of each outermost change, with the audio thread still kept out.
void ModulationManager::rebuildPass()
{
    activeInputs.clearQuick();

    for (auto* pin : sockets)
    {
        // Cleared for every socket first, then set again below for those with a cable; a source
        // that has lost its last cable ends up false.
        pin->feedsCables = false;

        // An input without cables stays in while its present or previous value is not zero, so the
        // pass still reaches a socket that has just lost its last cable. A later rebuild that
        // finds both at zero leaves it out.
        if (pin->isInput && (! pin->getSources().isEmpty() || pin->previousValue != 0.0f || pin->getValue() != 0.0f))
            activeInputs.add (pin);
    }

    for (auto* cable : cables)
        if (auto* source = cable->getSource())
            source->feedsCables = true;

    modulationPass.rebuild (slots, activeInputs);
}

void ModulationManager::setAllPinColours (juce::Colour colour)
{
    for (auto* pin : sockets)
        pin->setColour (colour);
}

//==============================================================================
juce::Point<int> ModulationManager::getPinCentre (const PinComponent* pin) const
{
    return getLocalPoint (pin, juce::Point<int>()) + juce::Point<int> (pin->getWidth() / 2, pin->getHeight() / 2);
}

bool ModulationManager::isShownInPanelTree (const juce::Component* component) const
{
    // Like isShowing, without asking for a window: the panel may be laid out
    // off screen. A socket whose control is gone has no parent, so it is not shown.
    if (component == nullptr || component->getParentComponent() == nullptr)
        return false;

    // Positions are compared through a common top-level component, so a socket in another window
    // is ruled out.
    if (component->getTopLevelComponent() != getTopLevelComponent())
        return false;

    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return true;
}

// Finds the first shown socket, in order of registration, whose area holds the point, or null. The
// point is in panel coordinates and is compared in those of the top-level component.
PinComponent* ModulationManager::findPinAt (float x, float y) const
{
    auto* top = getTopLevelComponent();
    // Distances inside the panel grow by the interface scale: at a scale of 2, x = 10 lies 20
    // pixels right of the panel's origin.
    const auto point = top->getLocalPoint (this, juce::Point<float>()) + juce::Point<float> (x, y) * interfaceScale;

    for (auto* pin : sockets)
    {
        if (! isShownInPanelTree (pin))
            continue;

        // A socket may name another component as its target area; that one's bounds count then
        // instead of its own.
        const juce::Component* area = pin->getHitArea() != nullptr ? pin->getHitArea() : pin;
        const auto topLeft = top->getLocalPoint (area, juce::Point<float>());
        const juce::Rectangle<float> bounds (topLeft.x, topLeft.y, (float) area->getWidth() * interfaceScale,
                                             (float) area->getHeight() * interfaceScale);

        if (bounds.contains (point))
            return pin;
    }

    return nullptr;
}

void ModulationManager::startCableDrag (PinComponent* source, PinComponent* target, const juce::MouseEvent& e)
{
    // The event comes from a cable when the user pulls an existing one off its socket. That cable
    // must already be off the list, through removeConnection(), because draggedCable takes
    // ownership here.
    auto* grabbed = dynamic_cast<ConnectorComponent*> (e.originalComponent);

    if (grabbed != nullptr)
    {
        // Resetting the pointer to the cable it already holds would delete that cable.
        if (draggedCable.get() != grabbed)
            draggedCable.reset (grabbed);
    }
    else
    {
        draggedCable = std::make_unique<ConnectorComponent> (this);
    }

    draggedCable->setCableColour (colourScheme != nullptr ? colourScheme->getTextColour() : juce::Colours::black);
    draggedCable->setSource (source);
    draggedCable->setTarget (target);
    addAndMakeVisible (*draggedCable);
    draggedCable->toFront (false);

    // Puts the free end under the mouse at once, without waiting for the first movement.
    dragCable (e);
}

// Moves the free end with the mouse and snaps it to a socket where a drop would connect. The
// socket is tried out in local variables; the cable itself keeps its open end until
// endCableDrag().
void ModulationManager::dragCable (const juce::MouseEvent& e)
{
    if (draggedCable == nullptr)
        return;

    auto position = e.getEventRelativeTo (this).position;
    // Cleared on every move, so the tooltip shows just while the end is snapped to a socket.
    draggedCable->setTooltip ({});

    if (auto* socket = findPinAt (position.x, position.y))
    {
        auto* source = draggedCable->getSource();
        auto* target = draggedCable->getTarget();

        if (source == nullptr && ! socket->isInput)
            source = socket;

        if (target == nullptr && socket->isInput)
            target = socket;

        // The snap needs an output and an input that are not connected yet. An output dragged over
        // another output leaves target null and does not snap.
        if (source != nullptr && target != nullptr && source != target && source->isInput != target->isInput
            && findCable (source, target) == nullptr)
        {
            position = getPinCentre (socket).toFloat();
            draggedCable->setTooltip (socket->getTooltip());
        }
    }

    // With a source the target end is the loose one, otherwise it is the source end.
    if (draggedCable->getSource() != nullptr)
        draggedCable->setTargetEnd (position.x, position.y);
    else
        draggedCable->setSourceEnd (position.x, position.y);
}

void ModulationManager::endCableDrag (const juce::MouseEvent& e)
{
    if (draggedCable == nullptr)
        return;

    // Read before the cable goes: the event may come from the cable itself.
    const auto position = e.getEventRelativeTo (this).position;

    auto* source = draggedCable->getSource();
    auto* target = draggedCable->getTarget();
    draggedCable->setTooltip ({});
    // The dragged cable is deleted in any case, and a fitting drop makes a new one. Pulling a
    // cable off and letting go over empty space therefore disconnects it.
    draggedCable.reset();

    if (auto* socket = findPinAt (position.x, position.y))
    {
        bool rightKind = false;

        if (source != nullptr && target == nullptr)
        {
            // The socket fills whichever end was open, and it has to be of the kind that end
            // needs.
            rightKind = socket->isInput;
            target = socket;
        }
        else if (source == nullptr && target != nullptr)
        {
            rightKind = ! socket->isInput;
            source = socket;
        }

        if (rightKind)
            connect (source, target);
    }

    // Runs whether or not a connection was made, as a cable that was pulled off changes the number
    // of outputs as well.
    refreshSlots();
}

void ModulationManager::cancelCableDrag()
{
    draggedCable.reset();
}

void ModulationManager::updateConnectorPositions()
{
    for (auto* cable : cables)
        cable->updateGeometry();

    if (draggedCable != nullptr)
        draggedCable->updateGeometry();
}

//==============================================================================
void ModulationManager::setPinsVisible (bool shouldBeVisible)
{
    // A control can keep its socket hidden even while the panel is shown.
    for (auto* pin : sockets)
        pin->setVisible (shouldBeVisible && ! pin->hiddenByControl);
}

bool ModulationManager::slotsNeedRenumbering() const noexcept
{
    // After the middle one of slots 0, 1 and 2 is removed, position 1 holds index 2, and this
    // returns true.
    for (int i = 0; i < slots.size(); ++i)
        if (slots.getUnchecked (i)->getIndex() != i)
            return true;

    return false;
}

void ModulationManager::updateLayout (bool force)
{
    // A rack that is still being read is not laid out. The structure changes of the load raise the
    // serial, so the first layout afterwards does not count as untouched.
    if (loading.load())
        return;

    // The editor re-fits its size on every tick and lays a hidden panel out
    // each time. What the slots hold changes only in structure changes, and
    // showing the panel lays everything out again, so a hidden panel that
    // nothing has touched since its last layout is left as it is.
    const bool renumber = slotsNeedRenumbering();
    const bool untouched = ! force && ! modulationVisible && ! layoutVisible && structureSerial == laidOutSerial
                           && getBounds() == laidOutBounds && ! renumber;

    if (untouched)
        return;

    // Of what a layout writes, only the slot indices are read by the state
    // writer (and the pass is rebuilt after them); the rest is geometry that
    // only this thread reads. So the structure lock, which turns the audio
    // thread's pass away, is taken only to renumber.
    std::optional<ScopedStructureChange> renumbering;

    if (renumber)
        renumbering.emplace (*this);

    // Visibility is written when it differs from the last layout or when the layout is forced.
    if (modulationVisible != layoutVisible || force)
    {
        setPinsVisible (modulationVisible);
        viewport->setVisible (modulationVisible);
        slotRow.setVisible (modulationVisible);
        header->getAddButton().setVisible (modulationVisible);

        for (auto* cable : cables)
            cable->setVisible (modulationVisible);

        updatePanelClock();
    }

    // Slots stand side by side with a gap before, between and after them. With a gap of 4 and
    // widths of 100 and 150 they start at 4 and 108, and the row becomes 262 wide.
    int x = slotGap;

    for (int i = 0; i < slots.size(); ++i)
    {
        auto* slot = slots.getUnchecked (i);

        if (slot->getIndex() != i)
            slot->setIndex (i);

        slot->setColour (slotColour (i));
        // The slot lays itself out first, as its width may change and is used for its bounds and
        // for the next slot's position.
        slot->updateLayout();
        slot->setBounds (x, slotGap, slot->getWidth(), slot->getHeight());
        x += slot->getWidth() + slotGap;
    }

    // The viewport owns the row's position while it scrolls.
    slotRow.setBounds (slotRow.getX(), slotRow.getY(), x, slotRowHeight);

    const int viewportHeight = getSectionHeight();
    // The viewport sits directly above the strip of toolbarHeight at the bottom. The header rests
    // on top of the viewport while the panel is shown, and drops down onto that strip when it is
    // hidden.
    viewport->setBounds (0, getHeight() - viewportHeight - toolbarHeight, getWidth(), viewportHeight);

    const int headerBottom = modulationVisible ? viewport->getY() : getHeight() - toolbarHeight;
    header->setBounds (0, headerBottom - headerHeight, getWidth(), headerHeight);

    // Cables are placed after the slots, because their ends follow the sockets.
    updateConnectorPositions();
    applyColourScheme();

    // Ending the renumbering counts as a structure change of its own: end it
    // first, or the next tick would lay the panel out once more.
    renumbering.reset();

    // These three are what the untouched test compares against on the next call.
    layoutVisible = modulationVisible;
    laidOutBounds = getBounds();
    laidOutSerial = structureSerial;
}

void ModulationManager::resized()
{
    updateLayout (false);
}

void ModulationManager::parentHierarchyChanged()
{
    updatePanelClock();
}

void ModulationManager::visibilityChanged()
{
    updatePanelClock();
}

void ModulationManager::setShownOnScreen (bool shown)
{
    shownOnScreen = shown;
    updatePanelClock();
}

void ModulationManager::updatePanelClock()
{
    // The panel belongs to the processor and outlives its editors: out of an
    // editor, or in one nobody sees, nothing it shows is seen.
    panelClock.setPanelShown (modulationVisible && shownOnScreen && isVisible() && getParentComponent() != nullptr);
}

void ModulationManager::applyColourScheme()
{
    // Until a scheme is set the default colours stay. Since updateLayout() ends by calling this,
    // slots added later pick the scheme up as well.
    if (colourScheme == nullptr)
        return;

    comboLookAndFeel->applyColourScheme (*colourScheme);
    knobLookAndFeel->applyColourScheme (*colourScheme);
    ampKnobLookAndFeel->applyColourScheme (*colourScheme);
    toggleLookAndFeel->applyColourScheme (*colourScheme);

    setAllPinColours (colourScheme->getTextColour());
    setColour (juce::ScrollBar::thumbColourId, colourScheme->getForegroundColour());

    for (auto* slot : slots)
        slot->applyColourScheme();

    header->repaint();
}

void ModulationManager::setTypeface (const juce::Font& typeface, float factor)
{
    comboLookAndFeel->setComboBoxFont (typeface, factor * 0.8f);
    comboLookAndFeel->setPopupMenuFont (typeface, factor * 16.0f);
    knobLookAndFeel->setFont (typeface, factor);
    ampKnobLookAndFeel->setFont (typeface, factor);
    // The toggle font takes a whole number and is cut off, not rounded: a factor of 1.1 gives 15.4
    // and so 15.
    toggleLookAndFeel->setFont (typeface, (int) (factor * 14.0f));
}

bool ModulationManager::hitTest (int x, int y)
{
    // Only what the panel shows catches clicks; elsewhere they reach the
    // editor's controls below.
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        auto* child = getChildComponent (i);

        // The child has its own say, in its own coordinates: the point (50, 20) on a child at (40,
        // 15) is asked about as (10, 5).
        if (child->isVisible() && child->getBounds().contains (x, y)
            && child->hitTest (x - child->getX(), y - child->getY()))
            return true;
    }

    return false;
}

// Returns the top left corner of the badge in panel coordinates, or nothing when the control is
// not to be seen.
std::optional<juce::Point<int>> ModulationManager::getBadgePosition (const AutomationBadge& badge) const
{
    auto* control = badge.control;

    if (control == nullptr || ! control->isVisible())
        return std::nullopt;

    // A control inside a window counts while its parents are shown; one on
    // the desktop while its window is not minimised.
    if (control->getParentComponent() != nullptr)
    {
        if (! isShownInPanelTree (control))
            return std::nullopt;
    }
    else if (auto* peer = control->getPeer(); peer == nullptr || peer->isMinimised())
    {
        return std::nullopt;
    }

    const auto panelBounds = (getScreenBounds().toFloat() / interfaceScale).getSmallestIntegerContainer();
    const auto controlBounds = (control->getScreenBounds().toFloat() / interfaceScale).getSmallestIntegerContainer();

    // 8 is half of the badge's size, so the badge starts out centred on the control's corner. A
    // control 40 wide at x = 100 gets 100 - 8 + 20 = 112, which puts the badge's middle at 120,
    // the middle of the control. One 24 wide gets 96, and one 20 wide stays at 92.
    int x = controlBounds.getX() - panelBounds.getX() - 8;
    int y = controlBounds.getY() - panelBounds.getY() - 8;

    // A knob wears its badge in the middle, a small button at its corner.
    if (controlBounds.getWidth() > 26)
    {
        x += controlBounds.getWidth() / 2;
        y += controlBounds.getHeight() / 2;
    }
    else if (controlBounds.getWidth() > 21)
    {
        x += 4;
    }

    return juce::Point<int> (x, y);
}

void ModulationManager::paintOverChildren (juce::Graphics& g)
{
    if (! modulationVisible)
        return;

    g.setColour (badgeColour);
    g.setFont (g.getCurrentFont().withHeight ((float) badgeSize));

    for (auto* badge : automationBadges)
        if (const auto position = getBadgePosition (*badge))
            g.drawFittedText (juce::String (badge->slotIndex + 1), position->x, position->y, badgeSize, badgeSize,
                              juce::Justification::centred, 1);
}

//==============================================================================
void ModulationManager::addAutomationBadge (juce::Component* control, int slotIndex)
{
    // One badge per control: the old one goes before the new one is added, which keeps the list
    // and the set of controls in step.
    removeAutomationBadge (control);

    auto* badge = automationBadges.add (new AutomationBadge());
    // The control is held by plain pointer in both places, so its badge has to be removed before
    // the control is deleted.
    badge->control = control;
    badge->slotIndex = slotIndex;
    badgedControls.insert (control);

    updateLayout (false);
    repaint();
}

void ModulationManager::removeAutomationBadge (juce::Component* control)
{
    // A rack restored with thousands of links adds a badge for each, and
    // each first removes the control's old one: most have none, and those
    // that have are found from the end, where the latest went.
    if (badgedControls.erase (control) == 0)
        return;

    for (int i = automationBadges.size(); --i >= 0;)
    {
        // A control has at most one badge, so the search can stop at the first match.
        if (automationBadges.getUnchecked (i)->control == control)
        {
            automationBadges.remove (i);
            repaint();
            return;
        }
    }
}

// Returns false without touching an existing link when the parameter, the processor or the
// automation slot is missing.
bool ModulationManager::linkToAutomationSlot (CvParameter* parameter, int slotIndex)
{
    if (parameter == nullptr || processor == nullptr)
        return false;

    auto* automationSlot = processor->getModulationParameter (slotIndex);

    if (automationSlot == nullptr)
        return false;

    {
        // The audio thread walks the link lists under this lock.
        const ScopedStructureChange change (*this);

        // The parameter leaves its old slot's list first, so that it is not driven from two slots.
        if (parameter->modulationSlot != nullptr)
        {
            parameter->modulationSlot->removeLinkedParameter (parameter);
            parameter->modulationSlot = nullptr;
        }

        automationSlot->addLinkedParameter (parameter);
    }

    // The automation slot takes over the control's value.
    processor->forwardLinkedValue (*parameter);

    // A parameter without a control is linked all the same, just without a badge.
    if (parameter->control != nullptr)
        addAutomationBadge (parameter->control, slotIndex);

    return true;
}

void ModulationManager::unlinkFromAutomationSlot (CvParameter* parameter)
{
    if (parameter == nullptr)
        return;

    {
        const ScopedStructureChange change (*this);

        if (parameter->modulationSlot != nullptr)
            parameter->modulationSlot->removeLinkedParameter (parameter);

        // Cleared even if there was no link, so calling this for an unlinked parameter does no
        // harm.
        parameter->modulationSlot = nullptr;
    }

    if (parameter->control != nullptr)
        removeAutomationBadge (parameter->control);
}

void ModulationManager::restoreAutomationLink (CvParameter* parameter, const juce::XmlElement& entry)
{
    // An entry without this attribute reads as -1 and leaves the parameter's present link alone.
    const auto automationIndex = ModulationStateValues::readIndex (entry, "automationIndex", -1);

    // Any earlier link goes first, and the control gets its badge.
    if (automationIndex >= 0)
        linkToAutomationSlot (parameter, automationIndex);
}

void ModulationManager::recordRightClick (CvParameter* parameter)
{
    lastRightClickTime = juce::Time::currentTimeMillis();
    lastRightClickedParameter = parameter;
}

//==============================================================================
void ModulationManager::setPendingState (const juce::XmlElement& state)
{
    // A state that has no modulation part leaves an earlier pending one in place; one that has it
    // replaces the earlier one.
    auto* modulation = state.getChildByName ("modulation");

    if (modulation == nullptr)
        return;

    const juce::ScopedLock lock (pendingLock);
    pendingModulation = std::make_unique<juce::XmlElement> (*modulation);
}

void ModulationManager::clearPendingState()
{
    const juce::ScopedLock lock (pendingLock);
    pendingModulation.reset();
}

void ModulationManager::clearPendingStateIfApplied (const juce::XmlElement& modulation)
{
    const juce::ScopedLock lock (pendingLock);

    // A later state may already be on its way; it stays pending until read.
    if (pendingModulation != nullptr && pendingModulation->isEquivalentTo (&modulation, false))
        pendingModulation.reset();
}

void ModulationManager::writeState (juce::XmlElement& state)
{
    {
        const juce::ScopedLock lock (pendingLock);

        if (pendingModulation != nullptr)
        {
            // Until the pending state has been read, the slots still hold the old rack. Writing
            // them out would lose what was just loaded, so the pending state is handed back as it
            // came.
            state.addChildElement (new juce::XmlElement (*pendingModulation));
            return;
        }
    }

    // The host may ask on its own thread while the message thread rebuilds;
    // reading needs no pause of the pass.
    const juce::ScopedLock lock (structureLock);

    auto* modulation = state.createNewChildElement ("modulation");
    modulation->setAttribute ("isModulationVisible", modulationVisible ? 1 : 0);
    modulation->setAttribute ("mute", isMuted() ? 1 : 0);

    auto* mods = modulation->createNewChildElement ("mods");

    for (int i = 0; i < slots.size(); ++i)
        slots.getUnchecked (i)->writeState (*mods->createNewChildElement ("mod_" + juce::String (i)));

    writeConnections (*modulation);
}

// Each cable is stored by its target's key, its source's slot position and the output's number
// there. Cables in the list have both ends set, as connect() refuses anything less, so the target
// is used unchecked.
void ModulationManager::writeConnections (juce::XmlElement& modulation)
{
    auto* connections = modulation.createNewChildElement ("connections");

    for (int k = 0; k < cables.size(); ++k)
    {
        auto* cable = cables.getUnchecked (k);
        auto* target = cable->getTarget();
        auto* entry = connections->createNewChildElement ("connection_" + juce::String (k));

        entry->setAttribute ("parameterXMLName", target->key);

        // Slots can share these names, so the target's slot is stored as well. If none is found
        // the attribute is left out and reads back as absent.
        if (target->isModulatorControl || target->isTrigger)
        {
            entry->setAttribute ("modulationParameterInput", 1);

            const int targetSlot = findSlotOfPin (target);

            if (targetSlot >= 0)
                entry->setAttribute ("inputModIndex", targetSlot);
        }

        for (int i = 0; i < slots.size(); ++i)
        {
            // The result is 1-based with 0 for no match, while the stored number starts at 0: the
            // first output is written as 0.
            const int output = slots.getUnchecked (i)->indexOfOutputPin (cable->getSource());

            if (output > 0)
            {
                entry->setAttribute ("modIndex", i);
                entry->setAttribute ("outIndex", output - 1);
                break;
            }
        }
    }
}

void ModulationManager::readState (const juce::XmlElement& state)
{
    // Keeps the audio thread and the layout out for the whole load. The former value is put back
    // at the end, so a load inside another one does not end the outer one's protection.
    const bool wasLoading = loading.exchange (true);

    auto* modulation = state.getChildByName ("modulation");

    if (modulation == nullptr)
    {
        loading.store (wasLoading);
        return;
    }

    {
        // This scope closes before the loading flag is restored, so the pass has been rebuilt by
        // the time audio runs again.
        const ScopedStructureChange change (*this);

        cancelCableDrag();
        deleteAllCables();
        deleteAllSlots();

        modulationVisible = modulation->getIntAttribute ("isModulationVisible", 0) != 0;
        // Set without notification, because the click handler would pass the state on to the
        // manager again.
        header->getShowButton().setToggleState (modulationVisible, juce::dontSendNotification);
        setMuted (modulation->getIntAttribute ("mute", 0) != 0);
        header->getMuteButton().setToggleState (isMuted(), juce::dontSendNotification);

        if (auto* mods = modulation->getChildByName ("mods"))
        {
            for (auto* element : ModulationStateValues::entriesOf (*mods))
            {
                // Entries beyond this limit are ignored, and so are the connections that start
                // from them.
                if (slots.size() >= maxStoredSlots)
                    break;

                auto* slot = slots.add (new ModulationComponent (this));
                // Numbered by hand, since the layout that normally does it is skipped during a
                // load.
                slot->setIndex (slots.size() - 1);

                // Read off screen: a slot on screen asks the window system,
                // for every column it places, whether its window is minimised.
                slotRow.addChildComponent (slot);
                slot->readState (*element);
                slot->setVisible (true);
            }
        }

        if (auto* connections = modulation->getChildByName ("connections"))
            buildConnectionsFromState (*connections);
    }

    // The pending copy is dropped only now that the rack holds its content; until here
    // writeState() goes on returning it.
    clearPendingStateIfApplied (*modulation);
    loading.store (wasLoading);
}

void ModulationManager::buildConnectionsFromState (const juce::XmlElement& connections)
{
    for (auto* entry : ModulationStateValues::entriesOf (connections))
    {
        const int modIndex = ModulationStateValues::readIndex (*entry, "modIndex", absentIndex);
        const int outIndex = ModulationStateValues::readIndex (*entry, "outIndex", absentIndex);
        const int inputModIndex = ModulationStateValues::readIndex (*entry, "inputModIndex", absentIndex);
        const auto name = entry->getStringAttribute ("parameterXMLName");

        // Up to 998 the index says whose knob or trigger the target is (-1:
        // no slot's), and a socket of that name elsewhere never stands in;
        // from 999, what an absent index reads as, the name alone decides.
        const bool checkSlot = inputModIndex < absentIndex;

        PinComponent* target = nullptr;

        for (auto* pin : sockets)
        {
            // With inputModIndex 2 a socket must have the name and belong to slot 2. The slot
            // search comes last in the test, as it walks through the rack.
            if (pin->isInput && pin->key == name && (! checkSlot || findSlotOfPin (pin) == inputModIndex))
            {
                target = pin;
                break;
            }
        }

        PinComponent* source = nullptr;

        // An index out of range leaves the source null and the entry is passed over, while the
        // remaining entries are still read.
        if (ModulationStateValues::isInRange (modIndex, slots.size()))
        {
            auto* slot = slots.getUnchecked (modIndex);

            if (ModulationStateValues::isInRange (outIndex, slot->getNumOutputs()))
                source = slot->getOutputPin (outIndex);
        }

        if (source != nullptr && target != nullptr)
            connect (source, target);
    }
}

// Takes a snapshot of one slot and the cables from its outputs, in the form that readConnections()
// takes. Cables into the slot from others are not included.
juce::XmlElement ModulationManager::writeSlotXml (ModulationComponent* slot)
{
    const ScopedStructureChange change (*this);

    const int slotIndex = slots.indexOf (slot);

    juce::XmlElement modulation ("modulation");
    auto* mods = modulation.createNewChildElement ("mods");
    slot->writeState (*mods->createNewChildElement ("mod_" + juce::String (slotIndex)));

    auto* connections = modulation.createNewChildElement ("connections");

    for (int k = 0; k < cables.size(); ++k)
    {
        auto* cable = cables.getUnchecked (k);
        // An entry is made for each cable before it is tested. One that is passed over stays
        // without attributes; its outIndex then reads back as 999 and, with fewer outputs than
        // that, connects nothing.
        auto* entry = connections->createNewChildElement ("connection_" + juce::String (k));
        const int output = slot->indexOfOutputPin (cable->getSource());
        auto* target = cable->getTarget();

        // Cables to modulator knobs are left out of the snapshot; those to triggers are kept.
        if (output == 0 || target->isModulatorControl)
            continue;

        entry->setAttribute ("parameterXMLName", target->key);
        entry->setAttribute ("modIndex", slotIndex);
        entry->setAttribute ("outIndex", output - 1);

        // Trigger sockets share their names across slots: the snapshot keeps
        // which slot's trigger it was, by the slot's serial, which survives
        // slots being added or removed before the layout is restored.
        const int targetSlot = findSlotOfPin (target);

        if (targetSlot >= 0)
            entry->setAttribute ("inputModSerial", slots.getUnchecked (targetSlot)->getSerial());
    }

    return modulation;
}

// Adds the cables of a snapshot to the slot at this index. Cables already there stay, and
// connect() ignores repeats. Outputs are not created here, so the slot must have them beforehand.
void ModulationManager::readConnections (const juce::XmlElement& snapshot, int slotIndex)
{
    const bool wasLoading = loading.exchange (true);

    {
        const ScopedStructureChange change (*this);

        auto* connections = snapshot.getChildByName ("connections");
        // An index outside the rack gives null, and nothing is connected.
        auto* slot = slots[slotIndex];

        if (connections != nullptr && slot != nullptr)
        {
            for (auto* entry : ModulationStateValues::entriesOf (*connections))
            {
                const int outIndex = ModulationStateValues::readIndex (*entry, "outIndex", absentIndex);
                const auto name = entry->getStringAttribute ("parameterXMLName");

                ModulationComponent* targetSlot = nullptr;

                // Without a serial the target is found by name alone, as for a parameter outside
                // the rack.
                if (entry->hasAttribute ("inputModSerial"))
                {
                    targetSlot = findSlotBySerial (entry->getIntAttribute ("inputModSerial"));

                    // That slot is gone: its trigger went with it.
                    if (targetSlot == nullptr)
                        continue;
                }

                // The serial is turned into the slot's present index: a trigger whose slot has
                // moved from 3 to 2 since the snapshot is looked for in slot 2.
                const int targetSlotIndex = targetSlot != nullptr ? slots.indexOf (targetSlot) : -1;
                PinComponent* target = nullptr;

                for (auto* pin : sockets)
                {
                    if (pin->isInput && pin->key == name
                        && (targetSlot == nullptr || findSlotOfPin (pin) == targetSlotIndex))
                    {
                        target = pin;
                        break;
                    }
                }

                PinComponent* source = ModulationStateValues::isInRange (outIndex, slot->getNumOutputs())
                                           ? slot->getOutputPin (outIndex)
                                           : nullptr;

                if (source != nullptr && target != nullptr)
                    connect (source, target);
            }
        }

        updateLayout (false);
    }

    // Restored after the change has closed, so audio resumes with the rebuilt pass.
    loading.store (wasLoading);
}
