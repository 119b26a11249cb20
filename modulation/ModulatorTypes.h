#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class ModulationComponent;
class ModulationManager;
class Modulator;

// The table of modulator types: the key a type writes as "type", the text of
// its menu item and the id the type menu and setModulatorType use. Types
// whose class is not built yet keep their menu item, disabled, and a stored
// state naming them loads as the fallback type.
struct ModulatorTypes
{
    enum Id
    {
        sine = 1,
        saw = 2,
        square = 3,
        inputFollower = 4,
        macro = 5,
        sampleAndHold = 6,
        adsr = 7,
        stepSequencer = 8,
        lightpad = 9,
        gainReduction = 10
    };

    static constexpr int fallbackId = sine;

    struct Entry
    {
        const char* key;
        // Empty for a type that has no menu item.
        const char* menuText;
        int id;
        // Only product 1 has a gain reduction to follow.
        bool needsGainReduction;
        // Null while this build does not create the type.
        std::unique_ptr<Modulator> (*create) (ModulationManager*, ModulationComponent*);
    };

    // In menu order.
    static const Entry* begin() noexcept;
    static const Entry* end() noexcept;

    // Whether this build can create the type.
    static bool isAvailable (int id) noexcept;

    // The id to load for a stored key: an unknown key, a type this build does
    // not create, or "gainReduction" where there is none, gives the fallback.
    static int findIdForKey (const juce::String& key, bool gainReductionAvailable);

    // A new modulator of the type; the fallback type for an id this build
    // does not create.
    static std::unique_ptr<Modulator> create (int id, ModulationManager* manager, ModulationComponent* slot);
};
