// The ADSR and Lightpad modulators as a host sees them through the built
// bundles: a rack holding either is saved and restored unchanged in both
// products, and an ADSR fired by a macro through its trigger socket shapes
// Kestrum's output level.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"

#include <cmath>

namespace
{
    // The product's first parameter as its state names it.
    juce::String firstParameterName (CvHostedPlugin& plugin)
    {
        auto state = plugin.getProductStateXml();

        // A missing state skips the loop and gives an empty name, which the caller checks.
        for (int i = 0; state != nullptr && i < state->getNumAttributes(); ++i)
        {
            const auto name = state->getAttributeName (i);

            // Passes over the attributes that are not parameters and those ending in Scaled, so
            // the name returned can serve as a cable's target.
            if (name != "pluginVersion" && name != "presetName" && ! name.endsWith ("Scaled"))
                return name;
        }

        return {};
    }

    // Appends one named value. The list owns the new child, so nothing has to be freed here.
    void addEntry (juce::XmlElement& list, const char* tag, const char* name, double value)
    {
        auto* entry = list.createNewChildElement (tag);
        entry->setAttribute ("name", name);
        entry->setAttribute ("value", value);
    }

    // Adds a modulator slot and returns it so that the caller can put in what its type needs. The
    // slot stays owned by mods.
    juce::XmlElement* addSlot (juce::XmlElement& mods, int index, const char* type, int numOutputs)
    {
        auto* slot = mods.createNewChildElement ("mod_" + juce::String (index));
        slot->setAttribute ("index", index);
        slot->setAttribute ("minimized", 0);
        slot->setAttribute ("type", type);
        auto* outputs = slot->createNewChildElement ("outputs");

        // Gives each output its own scale, 1.0, 0.9, 0.8 and 0.7 for four of them, so outputs
        // swapped or lost on restoring can be told apart.
        for (int i = 0; i < numOutputs; ++i)
            outputs->createNewChildElement ("out_" + juce::String (i))->setAttribute ("scale", 1.0 - 0.1 * i);

        return slot;
    }

    // Adds a cable from an output of slot modIndex. With the default of -1 the target is a
    // parameter of the product. With an index of 0 or more it is an input of that modulator slot.
    void addCable (juce::XmlElement& connections, const juce::String& target, int modIndex, int outIndex,
                   int inputModIndex = -1)
    {
        // The number is the count of cables already present, so names run connection_0,
        // connection_1 and so on.
        auto* cable =
            connections.createNewChildElement ("connection_" + juce::String (connections.getNumChildElements()));
        cable->setAttribute ("parameterXMLName", target);

        if (inputModIndex >= 0)
        {
            cable->setAttribute ("modulationParameterInput", 1);
            cable->setAttribute ("inputModIndex", inputModIndex);
        }

        cable->setAttribute ("modIndex", modIndex);
        cable->setAttribute ("outIndex", outIndex);
    }

    // Slot 0 an ADSR (its envelope bent, DUR 1 s, MIDI on) cabled to the
    // target; slot 1 a macro at amp into the ADSR's trigger.
    std::unique_ptr<juce::XmlElement> makeADSRRack (const juce::String& target, double macroAmp)
    {
        auto rack = std::make_unique<juce::XmlElement> ("modulation");
        rack->setAttribute ("isModulationVisible", 1);
        rack->setAttribute ("mute", 0);
        auto* mods = rack->createNewChildElement ("mods");

        auto* adsr = addSlot (*mods, 0, "adsrmod", 1);
        auto* params = adsr->createNewChildElement ("adsrParams");
        addEntry (*params, "adsrParam", "Attack", 0.25);
        addEntry (*params, "adsrParam", "Attack_Curve", 0.7);
        addEntry (*params, "adsrParam", "Decay", 0.2);
        addEntry (*params, "adsrParam", "Decay_Curve", 0.3);
        addEntry (*params, "adsrParam", "Sustain", 0.6);
        addEntry (*params, "adsrParam", "Release", 0.3);
        addEntry (*params, "adsrParam", "Release_Curve", 0.55);
        // The 0.25 is a slider position and not a time: it stands for the DUR of 1 s.
        addEntry (*adsr->createNewChildElement ("sliders"), "slider", "DUR", 0.25);
        addEntry (*adsr->createNewChildElement ("buttons"), "button", "MidiOn", 1);

        auto* macro = addSlot (*mods, 1, "metamod", 1);
        addEntry (*macro->createNewChildElement ("sliders"), "slider", "AMP", macroAmp);

        auto* connections = rack->createNewChildElement ("connections");
        addCable (*connections, target, 0, 0);
        // Reads as output 0 of slot 1, the macro, into the trigger of slot 0, the ADSR.
        addCable (*connections, "ADSRTrigger", 1, 0, 0);
        return rack;
    }

    // A Lightpad slot with its four outputs, the second cabled to the target.
    std::unique_ptr<juce::XmlElement> makeLightpadRack (const juce::String& target)
    {
        auto rack = std::make_unique<juce::XmlElement> ("modulation");
        // Visibility and mute are the reverse of the ADSR rack, so between them the two racks
        // carry both values of each attribute.
        rack->setAttribute ("isModulationVisible", 0);
        rack->setAttribute ("mute", 1);
        auto* mods = rack->createNewChildElement ("mods");
        auto* pad = addSlot (*mods, 0, "lightpad", 4);
        addEntry (*pad->createNewChildElement ("sliders"), "slider", "AMP", 0.8);
        // Uses output 1 and not 0, so an output index lost on the way would change the rack.
        addCable (*rack->createNewChildElement ("connections"), target, 0, 1);
        return rack;
    }

    // One case of the test below: the type as the rack spells it, and an index into
    // getHostTestProducts.
    struct TypeCase
    {
        const char* type;
        int product;
    };

    // Lets the test framework print a case by type and product label instead of as raw bytes.
    std::ostream& operator<< (std::ostream& stream, const TypeCase& c)
    {
        return stream << c.type << " in " << getHostTestProducts()[(size_t) c.product].label;
    }

    class ModulatorTypesHostStateTest : public testing::TestWithParam<TypeCase>
    {
    };
} // namespace

// Loads a rack into a fresh product, reads it back and checks that the slot kept its type and
// contents. The rack read back, not the one built here, is then used for the restore check.
TEST_P (ModulatorTypesHostStateTest, RackWithTheTypeSurvivesSetAndGet)
{
    const auto& c = GetParam();
    const auto& product = getHostTestProducts()[(size_t) c.product];
    auto first = loadPreparedHostTestProduct (product);
    ASSERT_NE (first, nullptr);

    // The target is looked up at run time because the products need not share a parameter name.
    const auto target = firstParameterName (*first);
    ASSERT_TRUE (target.isNotEmpty());
    const bool isADSR = juce::String (c.type) == "adsrmod";
    // The rack is a temporary that lives until the end of this statement, so it is valid for the
    // whole call.
    ASSERT_TRUE (applyHostTestRack (*first, isADSR ? *makeADSRRack (target, 0.5) : *makeLightpadRack (target)));

    const auto saved = first->getProductRack();
    ASSERT_NE (saved, nullptr);
    auto* slot = saved->getChildByName ("mods")->getChildByName ("mod_0");
    ASSERT_NE (slot, nullptr) << saved->toString();
    // Checked apart from the restore below, since a slot loaded as some other type could still
    // restore to itself unchanged.
    EXPECT_EQ (slot->getStringAttribute ("type"), c.type) << "loaded as its own type";
    ASSERT_NE (saved->getChildByName ("connections"), nullptr);
    // The ADSR rack has two cables, one to the parameter and one into the trigger. The Lightpad
    // rack has one.
    EXPECT_EQ (saved->getChildByName ("connections")->getNumChildElements(), isADSR ? 2 : 1) << saved->toString();

    if (isADSR)
    {
        auto* params = slot->getChildByName ("adsrParams");
        ASSERT_NE (params, nullptr);
        // Compared with a tolerance, as the value has been through the product and back to text.
        EXPECT_NEAR (params->getChildByAttribute ("name", "Sustain")->getDoubleAttribute ("value"), 0.6, 1e-6);
        EXPECT_EQ (slot->getChildByName ("buttons")->getChildByAttribute ("name", "MidiOn")->getIntAttribute ("value"),
                   1);
    }
    else
    {
        EXPECT_EQ (slot->getChildByName ("outputs")->getNumChildElements(), 4);
    }

    expectRackRestoresUnchanged (product, *saved);
}

INSTANTIATE_TEST_SUITE_P (Types, ModulatorTypesHostStateTest,
                          testing::Values (TypeCase { "adsrmod", 0 }, TypeCase { "adsrmod", 1 },
                                           TypeCase { "lightpad", 0 }, TypeCase { "lightpad", 1 }),
                          [] (const testing::TestParamInfo<TypeCase>& paramInfo)
                          {
                              // The type and the product label together keep the four test names
                              // distinct, as the framework requires.
                              return std::string (juce::String (paramInfo.param.type).toStdString())
                                     + getHostTestProducts()[(size_t) paramInfo.param.product].label;
                          });

TEST (ModulatorTypesHostSoundTest, ADSRFiredByAMacroShapesKestrumsLevel)
{
    constexpr auto sampleRate = 48000.0;
    auto plugin = loadPreparedHostTestProduct (getHostTestProducts()[0], sampleRate, 512);
    ASSERT_NE (plugin, nullptr);

    // The macro at full output fires the envelope at once: 0.25 s up to the
    // peak, the gate closing at 0.7 s, silent again at 1 s. Out Gain rides
    // on it from the middle of its range.
    ASSERT_TRUE (applyHostTestRack (*plugin, *makeADSRRack ("OutGain", 1.0)));

    // 1.6 s leaves room after the envelope's end at 1 s for the last measurement, which runs from
    // 1.4 to 1.42 s.
    const auto numSamples = (int) (1.6 * sampleRate);
    juce::AudioBuffer<float> input (2, numSamples);

    // The level is kept low, at 0.05, because the envelope raises it by more than 12 dB, which is
    // over four times.
    for (int i = 0; i < numSamples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            input.setSample (channel, i,
                             (float) (0.05 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate)));

    const auto output = plugin->render (input, &input);
    // Checked before any level is measured, since a single NaN would spoil the RMS values below.
    ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

    // Gain over 20 ms from the given time, 960 samples at this rate. Output and input are measured
    // over the same stretch, so the part period at its end hardly matters. Only the left channel
    // is read.
    auto gainDbAt = [&] (double seconds)
    {
        const auto start = (int) (seconds * sampleRate);
        const auto length = (int) (0.02 * sampleRate);
        return 20.0 * std::log10 (output.getRMSLevel (0, start, length) / input.getRMSLevel (0, start, length));
    };

    // The stretch from 0.24 to 0.26 s spans the peak at 0.25 s.
    EXPECT_GT (gainDbAt (0.24), 12.0) << "near the peak, Out Gain is near its top";
    EXPECT_GT (gainDbAt (0.24), gainDbAt (0.05) + 6.0) << "the attack rises";
    // With the envelope at 0, Out Gain is back at the middle of its range, which is 0 dB.
    EXPECT_NEAR (gainDbAt (1.4), 0.0, 0.5) << "after DUR the envelope is back at 0";
}
