#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The largest rack a stored state is rebuilt with, every control of it linked
// to one automation slot: what once held the message thread for seconds.
namespace CvLinkedRack
{
    // The most slots, and outputs in a slot, a stored rack is rebuilt with.
    constexpr int maxStoredSlots = 64;
    constexpr int maxStoredOutputs = 64;

    // A sine LFO's knobs and buttons.
    constexpr const char* knobNames[] = { "AMP", "FREQ", "PHASE" };
    constexpr const char* buttonNames[] = { "TempoSync", "UniBi" };
    constexpr int linksPerSlot = maxStoredOutputs + 3 + 2;

    // The "modulation" element: maxStoredSlots sine LFOs of maxStoredOutputs
    // outputs each, every output, knob and button linked to automation slot
    // automationSlot (0 for "Modulation Control 1"), the panel shown.
    inline std::unique_ptr<juce::XmlElement> makeFullyLinked (int automationSlot = 0)
    {
        auto rack = std::make_unique<juce::XmlElement> ("modulation");
        rack->setAttribute ("isModulationVisible", 1);
        rack->setAttribute ("mute", 0);
        auto* mods = rack->createNewChildElement ("mods");

        for (int i = 0; i < maxStoredSlots; ++i)
        {
            auto* slot = mods->createNewChildElement ("mod_" + juce::String (i));
            slot->setAttribute ("index", i);
            slot->setAttribute ("bipolar", 1);
            slot->setAttribute ("tempoSync", 0);
            slot->setAttribute ("minimized", 0);
            slot->setAttribute ("type", "sine");

            auto* outputs = slot->createNewChildElement ("outputs");

            for (int j = 0; j < maxStoredOutputs; ++j)
            {
                auto* output = outputs->createNewChildElement ("out_" + juce::String (j));
                output->setAttribute ("scale", 1);
                output->setAttribute ("automationIndex", automationSlot);
            }

            auto* sliders = slot->createNewChildElement ("sliders");

            for (const auto* name : knobNames)
            {
                auto* slider = sliders->createNewChildElement ("slider");
                slider->setAttribute ("name", name);
                slider->setAttribute ("value", 0.75);
                slider->setAttribute ("automationIndex", automationSlot);
            }

            auto* buttons = slot->createNewChildElement ("buttons");

            for (const auto* name : buttonNames)
            {
                auto* button = buttons->createNewChildElement ("button");
                button->setAttribute ("name", name);
                button->setAttribute ("value", 1);
                button->setAttribute ("automationIndex", automationSlot);
            }
        }

        rack->createNewChildElement ("connections");
        return rack;
    }

    // How many elements of the rack, at any depth, are linked to the slot.
    inline int countLinks (const juce::XmlElement& rack, int automationSlot = 0)
    {
        int links = 0;

        for (auto* element : rack.getChildIterator())
            links += countLinks (*element, automationSlot)
                     + (element->getIntAttribute ("automationIndex", -1) == automationSlot ? 1 : 0);

        return links;
    }
}
