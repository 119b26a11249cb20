#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The racks the modulation benchmarks run: slots of one type, each with two
// outputs, and the cables given, written as a saved state writes them. LFOs
// and step sequencers run free at 2.5 Hz, the sequencers over sixteen
// different steps; the followers follow what the product hands them.
namespace BenchRack
{
    struct Cable
    {
        juce::String target;   // the parameter's XML name, or a knob's name
        int modIndex = 0, outIndex = 0;
        int inputModIndex = -1; // the slot whose knob the cable enters; -1 for a product parameter
    };

    inline std::unique_ptr<juce::XmlElement> make (int numSlots, const std::vector<Cable>& cables,
                                                   const juce::String& type = "sine")
    {
        juce::String text = "<modulation isModulationVisible=\"0\" mute=\"0\"><mods>";

        for (int i = 0; i < numSlots; ++i)
        {
            text << "<mod_" << i << " type=\"" << type << "\"><outputs><out_0 scale=\"1\"/><out_1 scale=\"1\"/></outputs>"
                 << "<sliders><slider name=\"FREQ\" value=\"0.5\"/></sliders>"
                 << "<buttons><button name=\"TempoSync\" value=\"0\"/></buttons>";

            if (type == "step")
                text << "<sequencerSettings values=\"0, 0.5, 1, 0.25, 0.75, 0.125, 0.625, 0.375, 0.875, 0.1, 0.9, 0.3, "
                        "0.7, 0.2, 0.8, 0.6\" movementType=\"1\"/>";

            text << "</mod_" << i << ">";
        }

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
}
