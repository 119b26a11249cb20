#pragma once

#include "framework/controls/CvModulationPanel.h"
#include "framework/dsp/CvTempoSync.h"
#include "framework/processor/CvModulationManager.h"
#include "framework/processor/ModulationContext.h"
#include "modulation/ModulationPanelClock.h"
#include "modulation/ModulationPass.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_set>

class CvPluginProcessor;
class CvParameter;
class CvColourScheme;
class CvFlatComboBoxLookFeel;
class CvFlatSliderLookFeel;
class CvFlatToggleLookFeel;
class PinComponent;
class ConnectorComponent;
class ModulationComponent;
class ModulationHeader;
class ModulationViewport;
class Modulator;

// A control linked to one of the "Modulation Control" automation slots, and
// the slot's number drawn over it.
struct AutomationBadge
{
    juce::Component* control = nullptr;
    int slotIndex = 0;
};

// The hub of the modulation system and, at the same time, the modulation
// panel. It owns the modulator slots and every cable, knows every socket,
// runs the per-sample modulation pass and tells the product when to re-read
// its parameters, and it writes and reads the "modulation" part of the state.
//
// Threads: processSample(s), resetModulators, setTempo and
// setSidechainAvailable run on the audio thread and never wait. Every change
// of the structure the pass walks (slots, modulators, outputs, sockets,
// sources, cables) is a ScopedStructureChange on the message thread: it holds
// structureLock, which also keeps out the host's thread writing the state and
// the automation slots' push, and it turns the pass away, waiting at most for
// the run of samples in progress; the outermost one ends by flattening the
// structure into the lists the pass walks. The pass, finding a change under
// way, skips its samples.
//
// The framework knows it as the processor's CvModulationManager and the
// editor's CvModulationPanel.
class ModulationManager final : public juce::Component,
                                public juce::Button::Listener,
                                public CvModulationManager,
                                public CvModulationPanel
{
public:
    static constexpr int maxSlots = 6;
    // A stored rack is never rebuilt with more slots than this.
    static constexpr int maxStoredSlots = 64;
    static constexpr int slotRowHeight = 89;
    static constexpr int headerHeight = 20;
    static constexpr int toolbarHeight = 24;
    static constexpr int scrollBarThickness = 8;
    static constexpr int slotGap = 5;

    explicit ModulationManager (CvPluginProcessor* processor);
    ~ModulationManager() override;

    // The manager a product made and handed to its processor, which keeps it
    // as the framework's CvModulationManager; null when it has none.
    static ModulationManager* of (const CvPluginProcessor& processor) noexcept;

    // Message thread: held around every change of what the pass walks.
    class ScopedStructureChange
    {
    public:
        explicit ScopedStructureChange (ModulationManager& manager);
        ~ScopedStructureChange();

    private:
        ModulationManager& owner;
        const juce::ScopedLock lock;

        JUCE_DECLARE_NON_COPYABLE (ScopedStructureChange)
    };

    //==============================================================================
    // Audio thread.
    // One pass: the same as processSamples with a count of 1.
    bool processSample (const ModulationContext* context) override;

    /** count passes, contexts[i] for the i-th; true when the last one ends a
        control-rate period. Callers never let a run span a tick (count at
        most getPassesUntilTick()).
    */
    bool processSamples (const ModulationContext* contexts, int count) override;

    /** Passes until (and including) the one that ends the present control-rate
        period: 1..controlRatePeriod.
    */
    /** Whether a modulator of the rack reads the pass's context; when none
        does, a product may hand over contexts it has not filled in.
    */
    bool readsContext() const noexcept override { return modulationPass.readsContext(); }

    int getPassesUntilTick() const noexcept override { return controlRatePeriod - sampleCounter; }
    void resetModulators() override;
    void setTempo (float bpm) override;
    void setSidechainAvailable (bool available);

    //==============================================================================
    // Slots (message thread).
    void addModulator();
    void duplicateModulator (ModulationComponent* slot);
    void removeModulator (ModulationComponent* slot);
    // Takes ownership of the slot.
    void insertSlot (ModulationComponent* slot, int index);
    void resetToDefault() override;
    void transferConnections (Modulator* oldModulator, Modulator* newModulator);
    void removeOutputConnections (ModulationComponent* slot);
    void refreshSlots();
    void refreshControls() override;
    void updateControlRates();

    int getNumSlots() const noexcept { return slots.size(); }
    ModulationComponent* getSlot (int index) const noexcept { return slots[index]; }
    int indexOfSlot (const ModulationComponent* slot) const noexcept { return slots.indexOf (slot); }
    bool isFull() const noexcept { return slots.size() >= maxSlots; }

    //==============================================================================
    // Sockets and cables (message thread).
    // A parameter's socket (CvParameter::createInputPin).
    std::unique_ptr<CvModulationSocket> createInputSocket (const juce::String& key, float placementX,
                                                           float placementY) override;
    void registerPin (PinComponent* pin);
    void unregisterPin (PinComponent* pin);
    const juce::Array<PinComponent*>& getSockets() const noexcept { return sockets; }
    int findSlotOfPin (const PinComponent* pin) const;
    bool isConnected (const PinComponent* pin) const;
    // Takes the cable out of the list and unlinks it, without deleting it.
    void removeConnection (ConnectorComponent* cable);
    // Makes and links a cable unless one already joins the two sockets.
    ConnectorComponent* connect (PinComponent* source, PinComponent* target);
    ConnectorComponent* findCable (const PinComponent* source, const PinComponent* target) const;
    int getNumCables() const noexcept { return cables.size(); }
    ConnectorComponent* getCable (int index) const noexcept { return cables[index]; }
    void setAllPinColours (juce::Colour colour);

    void startCableDrag (PinComponent* source, PinComponent* target, const juce::MouseEvent& e);
    void dragCable (const juce::MouseEvent& e);
    void endCableDrag (const juce::MouseEvent& e);
    // Ends a drag in progress without making a cable.
    void cancelCableDrag();
    ConnectorComponent* getDraggedCable() const noexcept { return draggedCable.get(); }
    PinComponent* findPinAt (float x, float y) const;
    void updateConnectorPositions();
    // A socket's centre in panel coordinates.
    juce::Point<int> getPinCentre (const PinComponent* pin) const;

    //==============================================================================
    // Panel (message thread).
    void updateLayout (bool force) override;
    void setPinsVisible (bool shouldBeVisible);
    void applyColourScheme() override;
    void setTypeface (const juce::Font& typeface, float factor) override;
    void setModulationHidden (bool hidden) noexcept { modulationVisible = ! hidden; }
    void setModulationVisible (bool visible) noexcept { modulationVisible = visible; }
    bool isModulationVisible() const noexcept override { return modulationVisible; }
    void setMuted (bool shouldMute) noexcept { muted.store (shouldMute); }
    bool isMuted() const noexcept { return muted.load(); }
    void setInterfaceScale (float scale) noexcept override { interfaceScale = scale; }
    float getInterfaceScale() const noexcept { return interfaceScale; }
    // The height the editor adds for the slot row while modulation is shown.
    static int getSectionHeight() noexcept { return scrollBarThickness + slotRowHeight; }
    int getPanelHeight() const override { return getSectionHeight(); }
    ModulationHeader* getHeader() const noexcept { return header.get(); }
    ModulationViewport* getViewport() const noexcept { return viewport.get(); }
    juce::Component& getSlotRow() noexcept { return slotRow; }

    // The clock of the panel's periodic looks (trigger lights, envelope displays).
    ModulationPanelClock& getPanelClock() noexcept { return panelClock; }
    // Whether the editor the panel is in can be seen; the panel's looks rest while it cannot.
    void setShownOnScreen (bool shown) override;
    bool isShownOnScreen() const noexcept { return shownOnScreen; }

    void resized() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override {}

    //==============================================================================
    // Automation slots and badges (message thread).
    void addAutomationBadge (juce::Component* control, int slotIndex);
    void removeAutomationBadge (juce::Component* control) override;
    const juce::OwnedArray<AutomationBadge>& getAutomationBadges() const noexcept { return automationBadges; }
    // Where a badge's 16 x 16 box goes in the panel; nothing while its control is not shown.
    std::optional<juce::Point<int>> getBadgePosition (const AutomationBadge& badge) const;
    // Links a modulator's parameter to automation slot slotIndex (0..15), first
    // unlinking it from any slot it had; the slot then takes over the value.
    // False when there is no such slot.
    bool linkToAutomationSlot (CvParameter* parameter, int slotIndex);
    void unlinkFromAutomationSlot (CvParameter* parameter);
    void restoreAutomationLink (CvParameter* parameter, const juce::XmlElement& entry) override;

    void recordRightClick (CvParameter* parameter) override;
    juce::int64 getLastRightClickTime() const noexcept { return lastRightClickTime; }
    // Null once that parameter is gone (its slot removed, a state loaded).
    CvParameter* getLastRightClickedParameter() const noexcept { return lastRightClickedParameter.get(); }

    //==============================================================================
    // State.
    // Any thread but the audio thread.
    void writeState (juce::XmlElement& state) override;
    // Message thread.
    void readState (const juce::XmlElement& state) override;
    // Host thread: a state was just set and its message is on its way to
    // readState; until then writeState answers with its set-up.
    void setPendingState (const juce::XmlElement& state) override;
    // The rack was replaced otherwise ("Reset to Defaults"): nothing is pending.
    void clearPendingState() override;
    juce::XmlElement writeSlotXml (ModulationComponent* slot);
    void readConnections (const juce::XmlElement& snapshot, int slotIndex);
    bool isLoading() const noexcept { return loading.load(); }

    //==============================================================================
    CvPluginProcessor* getProcessor() const noexcept { return processor; }
    CvColourScheme* getColourScheme() const noexcept { return colourScheme; }
    void setColourScheme (CvColourScheme* scheme) noexcept override { colourScheme = scheme; }
    CvTempoSync* getTempoSync() noexcept { return &tempoSync; }
    CvFlatComboBoxLookFeel* getComboLookAndFeel() const noexcept { return comboLookAndFeel.get(); }
    CvFlatSliderLookFeel* getKnobLookAndFeel() const noexcept { return knobLookAndFeel.get(); }
    CvFlatSliderLookFeel* getAmpKnobLookAndFeel() const noexcept { return ampKnobLookAndFeel.get(); }
    CvFlatToggleLookFeel* getToggleLookAndFeel() const noexcept { return toggleLookAndFeel.get(); }
    juce::CriticalSection& getStructureLock() noexcept override { return structureLock; }
    CvModulationPanel& getPanel() noexcept override { return *this; }
    juce::Component& getComponent() noexcept override { return *this; }
    bool isSidechainAvailable() const noexcept { return sidechainAvailable.load(); }
    // Whether the audio thread has reported at all since construction.
    bool hasSidechainReport() const noexcept { return sidechainReported.load (std::memory_order_acquire); }
    // Product 1's followers may listen to its sidechain; its processor says so at construction.
    void setSidechainOffered (bool offered) noexcept { sidechainOffered = offered; }
    bool isSidechainOffered() const noexcept { return sidechainOffered; }
    // Product 1 offers the gain-reduction follower; its processor says so at construction.
    void setGainReductionAvailable (bool available) noexcept { gainReductionAvailable = available; }
    bool isGainReductionAvailable() const noexcept { return gainReductionAvailable; }
    int getSampleCounter() const noexcept { return sampleCounter; }
    // Gives a slot the serial that tells it apart in connection snapshots.
    int takeNextSlotSerial() noexcept { return nextSlotSerial++; }
    ModulationComponent* findSlotBySerial (int serial) const;

private:
    void appendNewSlot();
    void deleteCable (ConnectorComponent* cable);
    void deleteAllCables();
    void deleteAllSlots();
    template <typename Predicate>
    void deleteCablesWhere (Predicate shouldDelete);
    void buildConnectionsFromState (const juce::XmlElement& connections);
    void writeConnections (juce::XmlElement& modulation);
    bool isShownInPanelTree (const juce::Component* component) const;
    bool slotsNeedRenumbering() const noexcept;
    void clearPendingStateIfApplied (const juce::XmlElement& modulation);
    // The end of the outermost structure change: what the pass walks.
    void rebuildPass();
    void updatePanelClock();

    CvPluginProcessor* processor;
    juce::OwnedArray<ModulationComponent> slots;
    std::unique_ptr<ConnectorComponent> draggedCable;
    juce::OwnedArray<ConnectorComponent> cables;
    juce::Array<PinComponent*> sockets;
    // The input sockets the pass must sum, in socket order: those with cables,
    // and those that had one at the last change and may still hold a value.
    // A socket without either has a sum of 0 that is already stored.
    juce::Array<PinComponent*> activeInputs;
    ModulationPass modulationPass;
    ModulationPanelClock panelClock;
    juce::Component slotRow;
    std::unique_ptr<ModulationViewport> viewport;
    std::unique_ptr<ModulationHeader> header;
    std::unique_ptr<CvFlatComboBoxLookFeel> comboLookAndFeel;
    std::unique_ptr<CvFlatSliderLookFeel> knobLookAndFeel;
    std::unique_ptr<CvFlatSliderLookFeel> ampKnobLookAndFeel;
    std::unique_ptr<CvFlatToggleLookFeel> toggleLookAndFeel;
    CvColourScheme* colourScheme = nullptr;
    CvTempoSync tempoSync;
    bool modulationVisible = false;
    bool shownOnScreen = true;
    bool layoutVisible = true;
    // What the last layout was made for: the panel's bounds and the structure
    // changes begun and ended until then.
    juce::Rectangle<int> laidOutBounds;
    juce::uint32 laidOutSerial = 0;
    juce::uint32 structureSerial = 0;
    std::atomic<bool> muted { false };
    float interfaceScale = 1.0f;
    int sampleCounter = 0;
    int controlRatePeriod = 100;
    std::atomic<bool> loading { false };
    juce::CriticalSection structureLock;
    // The handshake between structure changes and the pass (see the class notes).
    int structureChangeDepth = 0;
    std::atomic<bool> structureBusy { false };
    std::atomic<bool> passRunning { false };
    juce::OwnedArray<AutomationBadge> automationBadges;
    // The controls in automationBadges, each there once.
    std::unordered_set<const juce::Component*> badgedControls;
    juce::int64 lastRightClickTime = 0;
    // Weak: most modulator parameters have no socket whose going could clear it.
    juce::WeakReference<CvParameter> lastRightClickedParameter;
    std::atomic<bool> sidechainAvailable { false };
    std::atomic<bool> sidechainReported { false };
    bool sidechainOffered = false;
    bool gainReductionAvailable = false;
    int nextSlotSerial = 1;

    juce::CriticalSection pendingLock;
    std::unique_ptr<juce::XmlElement> pendingModulation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationManager)
};
