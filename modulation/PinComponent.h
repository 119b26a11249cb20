#pragma once

#include "framework/processor/CvModulationSocket.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class ModulationManager;
class ModulationComponent;

// A modulation socket. An output socket belongs to one output of a modulator
// slot and carries that output's value; an input socket belongs to something
// modulatable (a product parameter, a modulator knob, an output's scale knob
// or a trigger) and carries the sum of the cables arriving at it.
//
// The audio thread writes value during the modulation pass and reads sources
// and socketEnabled; the message thread changes sources only under the
// manager's structure lock.
class PinComponent final : public juce::Component, public juce::SettableTooltipClient, public CvModulationSocket
{
public:
    // An output socket of the given slot.
    PinComponent (ModulationManager* manager, ModulationComponent* slot);
    // An input socket.
    PinComponent (ModulationManager* manager, bool isInput, bool isTrigger);
    ~PinComponent() override;

    // Input sockets of product parameters outlive their manager, which calls
    // this on every socket it still knows before it goes.
    void forgetManager() noexcept { manager = nullptr; }
    ModulationManager* getManager() const noexcept { return manager; }

    // The socket behind a parameter's, a knob's or a control's socket: every
    // socket the framework holds was made by a ModulationManager.
    static PinComponent* of (CvModulationSocket* socket) noexcept { return static_cast<PinComponent*> (socket); }

    // CvModulationSocket
    juce::Component& getComponent() noexcept override { return *this; }
    const std::atomic<float>& getValueStore() const noexcept override { return value; }
    const std::atomic<bool>& getEnabledStore() const noexcept override { return socketEnabled; }
    void setReadingChanges (std::atomic<std::uint32_t>* changes) noexcept override { readingChanges = changes; }
    float getPlacementX() const noexcept override { return placementX; }
    float getPlacementY() const noexcept override { return placementY; }
    void setHiddenByControl (bool hidden) noexcept override { hiddenByControl = hidden; }

    float getValue() const noexcept override { return value.load (std::memory_order_relaxed); }
    void setValue (float newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

    void addSource (PinComponent* source) { sources.add (source); }
    void removeSource (PinComponent* source) { sources.removeFirstMatchingValue (source); }
    const juce::Array<PinComponent*>& getSources() const noexcept { return sources; }

    void setParameterName (const juce::String& name) { key = name; }
    const juce::String& getParameterName() const noexcept { return key; }

    void setPlacement (float x, float y) noexcept
    {
        placementX = x;
        placementY = y;
    }

    void setSocketEnabled (bool shouldBeEnabled) override;
    bool isSocketEnabled() const noexcept override { return socketEnabled.load (std::memory_order_relaxed); }

    void setHitArea (juce::Component* area) noexcept override { hitArea = area; }
    juce::Component* getHitArea() const noexcept override { return hitArea; }

    using juce::Component::setColour;
    void setColour (juce::Colour newColour) noexcept { colour = newColour; }
    juce::Colour getColour() const noexcept { return colour; }

    ModulationComponent* getOwnerSlot() const noexcept { return ownerSlot; }

    // Audio thread: one socket's step of the modulation pass.
    void updateSum (bool muted) noexcept
    {
        float sum = 0.0f;

        if (! muted)
            for (auto* source : sources)
                sum += source->getValue();

        storeSums (&sum, 1);
    }

    // Audio thread: the sums of a run of passes, oldest first; the socket
    // keeps the last.
    void storeSums (const float* sums, int count) noexcept
    {
        // The control repaints once more when its modulation has just ended,
        // even if it started again later in the run.
        int ended = sums[0] == 0.0f && previousValue != 0.0f;

        for (int i = 1; i < count; ++i)
            ended |= (int) (sums[i] == 0.0f) & (int) (sums[i - 1] != 0.0f);

        if (ended != 0)
            needsRefresh.store (true, std::memory_order_relaxed);

        keepSum (sums[count - 1]);
    }

    // Audio thread: storeSums for a run none of whose sums is 0, given the
    // last: no modulation can have ended within it.
    void storeNonZeroSums (float last) noexcept { keepSum (last); }

    // Audio thread: storeSums for a run whose every sum is 0, as a socket
    // without a cable or a muted one has; the length of the run cannot matter.
    void storeZeros() noexcept
    {
        if (previousValue != 0.0f)
            needsRefresh.store (true, std::memory_order_relaxed);

        keepSum (0.0f);
    }

    // Whether the owning control should repaint once more; the control clears it.
    bool takeRefreshRequest() noexcept override { return needsRefresh.exchange (false); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    const bool isInput;
    const bool isTrigger;

    std::atomic<float> value { 0.0f };
    float previousValue = 0.0f;
    std::atomic<bool> socketEnabled { true };
    std::atomic<bool> needsRefresh { false };
    juce::String key;
    float placementX = 0.0f;
    float placementY = 0.0f;
    // Set by the owner for sockets of modulator knobs and output scale knobs.
    bool isModulatorControl = false;
    // Set by a product editor whose control of this socket is hidden.
    bool hiddenByControl = false;
    // Output sockets: some cable starts here. The pass computes only these
    // outputs' values, as nothing else reads them; kept by the manager.
    bool feedsCables = false;

private:
    // Audio thread: the last sum of a run becomes the socket's value; a
    // parameter reading is told when it differs from the one before.
    void keepSum (float last) noexcept
    {
        if (last != previousValue)
            noteReadingChange (readingChanges);

        previousValue = last;
        value.store (last, std::memory_order_relaxed);
    }

    std::atomic<std::uint32_t>* readingChanges = nullptr;
    ModulationManager* manager;
    ModulationComponent* const ownerSlot;
    juce::Array<PinComponent*> sources;
    juce::Component* hitArea = nullptr;
    juce::Colour colour { 0xff000000 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PinComponent)
};
