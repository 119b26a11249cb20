#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The racks the modulation benchmarks run, written as a saved state writes
// them: slots of the types below and the cables given. LFOs and step
// sequencers run free at 2.5 Hz, the sequencers over sixteen different steps;
// the followers follow what the product hands them.
namespace BenchRack
{
    struct Cable
    {
        juce::String target; // the parameter's XML name, or a knob's name
        int modIndex = 0, outIndex = 0;
        int inputModIndex = -1; // the slot whose knob the cable enters; -1 for a product parameter
    };

    // A slot of a clocked or following type ("sine", "step", "inputFollower"...)
    // at 2.5 Hz, two outputs.
    inline juce::String lfoSlot (const juce::String& type = "sine")
    {
        juce::String text;
        text << "type=\"" << type << "\"><outputs><out_0 scale=\"1\"/><out_1 scale=\"1\"/></outputs>"
             << "<sliders><slider name=\"FREQ\" value=\"0.5\"/></sliders>"
             << "<buttons><button name=\"TempoSync\" value=\"0\"/></buttons>";

        if (type == "step")
            text << "<sequencerSettings values=\"0, 0.5, 1, 0.25, 0.75, 0.125, 0.625, 0.375, 0.875, 0.1, 0.9, 0.3, "
                    "0.7, 0.2, 0.8, 0.6\" movementType=\"1\"/>";

        return text;
    }

    // An envelope of DUR 2 s, two outputs.
    inline juce::String adsrSlot()
    {
        return "type=\"adsrmod\"><outputs><out_0 scale=\"1\"/><out_1 scale=\"1\"/></outputs>";
    }

    // A Lightpad with its four outputs; no block is attached.
    inline juce::String lightpadSlot()
    {
        return "type=\"lightpad\"><outputs><out_0 scale=\"1\"/><out_1 scale=\"1\"/><out_2 scale=\"1\"/>"
               "<out_3 scale=\"1\"/></outputs>";
    }

    // The slot of a type by its key.
    inline juce::String slotOfType (const juce::String& type)
    {
        if (type == "adsrmod")
            return adsrSlot();

        if (type == "lightpad")
            return lightpadSlot();

        return lfoSlot (type);
    }

    // The slots given (each the inside of a "mod_" element after its name).
    inline std::unique_ptr<juce::XmlElement> make (const juce::StringArray& slots, const std::vector<Cable>& cables)
    {
        juce::String text = "<modulation isModulationVisible=\"0\" mute=\"0\"><mods>";

        for (int i = 0; i < slots.size(); ++i)
            text << "<mod_" << i << " " << slots[i] << "</mod_" << i << ">";

        text << "</mods><connections>";

        for (size_t i = 0; i < cables.size(); ++i)
        {
            const auto& cable = cables[i];
            text << "<connection_" << (int) i << " parameterXMLName=\"" << cable.target << "\" modIndex=\""
                 << cable.modIndex << "\" outIndex=\"" << cable.outIndex << "\"";

            if (cable.inputModIndex >= 0)
                text << " modulationParameterInput=\"1\" inputModIndex=\"" << cable.inputModIndex << "\"";

            text << "/>";
        }

        text << "</connections></modulation>";
        return juce::parseXML (text);
    }

    // numSlots slots of one type; a fired rack has one slot more, a square
    // LFO at 2.5 Hz, cabled into every slot's trigger.
    inline std::unique_ptr<juce::XmlElement> make (int numSlots, std::vector<Cable> cables,
                                                   const juce::String& type = "sine", bool fired = false)
    {
        juce::StringArray slots;

        for (int i = 0; i < numSlots; ++i)
            slots.add (slotOfType (type));

        if (fired)
        {
            slots.add (lfoSlot ("square"));

            for (int i = 0; i < numSlots; ++i)
                cables.push_back ({ "ADSRTrigger", numSlots, 0, i });
        }

        return make (slots, cables);
    }
}
