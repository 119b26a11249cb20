#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ModulationManager;

// A modulation socket. An input socket belongs to a modulatable parameter and
// holds the sum of the cables arriving at it; the audio thread writes the sum
// and the parameter reads it.
class PinComponent : public juce::Component
{
public:
    PinComponent (ModulationManager* manager, bool isInput, bool isTrigger);
    ~PinComponent() override;

    // Input sockets of product parameters outlive their manager; the processor
    // tells them so before deleting it.
    void forgetManager() noexcept { manager = nullptr; }

    const bool isInput;
    const bool isTrigger;
    float value = 0.0f;
    bool socketEnabled = true;
    juce::String key;
    float placementX = 0.0f;
    float placementY = 0.0f;

private:
    ModulationManager* manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PinComponent)
};
