/*
 * Maps the stored keys and menu ids of the modulator types to functions that construct them. A
 * stored key goes through findIdForKey to an id, and create turns that id into an object; both
 * settle on the fallback type when nothing matches. One constant table feeds every lookup, so a
 * new type needs an id and a row here.
 */
#include "modulation/ModulatorTypes.h"

#include "modulation/ADSRModulator.h"
#include "modulation/GainReductionModulator.h"
#include "modulation/InputFollowerModulator.h"
#include "modulation/LightpadModulator.h"
#include "modulation/MetaModulator.h"
#include "modulation/SHNoiseModulator.h"
#include "modulation/SawModulator.h"
#include "modulation/SineModulator.h"
#include "modulation/SquareModulator.h"
#include "modulation/StepModulator.h"

namespace
{
    // Gives every class a function of the same signature, so that the table can hold plain
    // function pointers.
    template <typename Type>
    std::unique_ptr<Modulator> make (ModulationManager* manager, ModulationComponent* slot)
    {
        return std::make_unique<Type> (manager, slot);
    }

    // Keys are compared with those in stored states, so changing one makes older states load as
    // the fallback. Rows are searched by id, not by position, and can be reordered to rearrange
    // the menu.
    const ModulatorTypes::Entry types[] = {
        { "sine", "Sine LFO", ModulatorTypes::sine, false, make<SineModulator> },
        { "saw", "Saw/Tri LFO", ModulatorTypes::saw, false, make<SawModulator> },
        { "square", "Square LFO", ModulatorTypes::square, false, make<SquareModulator> },
        { "inputFollower", "Input Follower", ModulatorTypes::inputFollower, false, make<InputFollowerModulator> },
        { "metamod", "Macro Control", ModulatorTypes::macro, false, make<MetaModulator> },
        { "shnoise", "S+H Noise", ModulatorTypes::sampleAndHold, false, make<SHNoiseModulator> },
        { "adsrmod", "", ModulatorTypes::adsr, false, make<ADSRModulator> },
        { "step", "Step Sequencer", ModulatorTypes::stepSequencer, false, make<StepModulator> },
        { "lightpad", "ROLI Lightpad", ModulatorTypes::lightpad, false, make<LightpadModulator> },
        { "gainReduction", "Gain Reduction", ModulatorTypes::gainReduction, true, make<GainReductionModulator> },
    };

    const ModulatorTypes::Entry* findEntry (int id) noexcept
    {
        for (const auto& type : types)
            if (type.id == id)
                return &type;

        return nullptr;
    }
} // namespace

const ModulatorTypes::Entry* ModulatorTypes::begin() noexcept
{
    return std::begin (types);
}

const ModulatorTypes::Entry* ModulatorTypes::end() noexcept
{
    return std::end (types);
}

bool ModulatorTypes::isAvailable (int id) noexcept
{
    const auto* entry = findEntry (id);
    return entry != nullptr && entry->create != nullptr;
}

int ModulatorTypes::findIdForKey (const juce::String& key, bool gainReductionAvailable)
{
    for (const auto& type : types)
    {
        // The match is exact, including case: "Sine" would not find "sine".
        if (key != type.key)
            continue;

        // A product without a gain reduction to follow has no such type.
        if (type.needsGainReduction && ! gainReductionAvailable)
            return fallbackId;

        return type.id;
    }

    return fallbackId;
}

std::unique_ptr<Modulator> ModulatorTypes::create (int id, ModulationManager* manager, ModulationComponent* slot)
{
    const auto* entry = findEntry (id);

    // The fallback row must stay in the table with a creator, because its entry is used below
    // without another check.
    if (entry == nullptr || entry->create == nullptr)
        entry = findEntry (fallbackId);

    return entry->create (manager, slot);
}
