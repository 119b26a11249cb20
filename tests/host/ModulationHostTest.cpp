// The modulation rack as a host restores it: a rack carried in the product
// state reaches the sound (a macro cabled to "Out Gain" moves the level,
// unless the rack is muted), and a saved rack comes back unchanged.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"

#include <cmath>

namespace
{
    const CvHostTestProduct& kestrum()
    {
        return getHostTestProducts()[0];
    }

    double toDb (double gain) { return 19.9315685693 * std::log10 (gain); }

    // One macro slot, its only output cabled to "Out Gain", written the way
    // the product writes its rack.
    std::unique_ptr<juce::XmlElement> makeMacroRack (double macroNormalised, bool muted)
    {
        auto rack = std::make_unique<juce::XmlElement> ("modulation");
        rack->setAttribute ("isModulationVisible", 1);
        rack->setAttribute ("mute", muted ? 1 : 0);

        auto* slot = rack->createNewChildElement ("mods")->createNewChildElement ("mod_0");
        slot->setAttribute ("index", 0);
        slot->setAttribute ("bipolar", 1);
        slot->setAttribute ("tempoSync", 0);
        slot->setAttribute ("minimized", 0);
        slot->setAttribute ("type", "metamod");
        slot->createNewChildElement ("outputs")->createNewChildElement ("out_0")->setAttribute ("scale", 1);

        auto* amp = slot->createNewChildElement ("sliders")->createNewChildElement ("slider");
        amp->setAttribute ("name", "AMP");
        amp->setAttribute ("value", macroNormalised);
        amp->setAttribute ("scaledValue", 2.0 * macroNormalised - 1.0);
        slot->createNewChildElement ("buttons");

        auto* cable = rack->createNewChildElement ("connections")->createNewChildElement ("connection_0");
        cable->setAttribute ("parameterXMLName", "OutGain");
        cable->setAttribute ("modIndex", 0);
        cable->setAttribute ("outIndex", 0);
        return rack;
    }

    // The product's state with its rack replaced.
    bool applyRack (CvHostedPlugin& plugin, const juce::XmlElement& rack)
    {
        auto state = plugin.getProductStateXml();

        if (state == nullptr)
            return false;

        state->removeChildElement (state->getChildByName ("modulation"), true);
        state->addChildElement (new juce::XmlElement (rack));
        const auto applied = plugin.setStateXml (*state);

        // The rack is rebuilt on the message thread.
        CvHostedPlugin::pumpMessages (50);
        return applied;
    }

    std::unique_ptr<juce::XmlElement> readRack (CvHostedPlugin& plugin)
    {
        auto state = plugin.getProductStateXml();

        if (state == nullptr || state->getChildByName ("modulation") == nullptr)
            return {};

        return std::make_unique<juce::XmlElement> (*state->getChildByName ("modulation"));
    }

    // Out Gain's curve: 2x up to the middle, then 7 (2x - 1)^2 + 1.
    double outGainOf (double normalised)
    {
        return normalised <= 0.5 ? 2.0 * normalised : 7.0 * std::pow (2.0 * normalised - 1.0, 2.0) + 1.0;
    }

    struct RackCase
    {
        const char* name;
        double macroNormalised;
        bool muted;
    };

    std::ostream& operator<< (std::ostream& stream, const RackCase& c)
    {
        return stream << c.name;
    }

    class ModulationHostTest : public testing::TestWithParam<RackCase> {};
}

TEST_P (ModulationHostTest, MacroCabledToOutGainSetsTheLevel)
{
    const auto& c = GetParam();
    constexpr auto sampleRate = 48000.0;
    auto plugin = loadPreparedHostTestProduct (kestrum(), sampleRate, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (applyRack (*plugin, *makeMacroRack (c.macroNormalised, c.muted)));

    const auto numSamples = (int) (0.5 * sampleRate);
    juce::AudioBuffer<float> input (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            input.setSample (channel, i, (float) (0.1 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate)));

    const auto output = plugin->render (input, &input);
    ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

    // Past the gain smoothing: the default ratio of 1 leaves only Out Gain.
    const auto tail = numSamples / 5;
    const auto gain = output.getMagnitude (0, numSamples - tail, tail) / input.getMagnitude (0, numSamples - tail, tail);
    // The macro's output (-1 to +1) adds to Out Gain's normalised middle.
    const auto expectedGainDb = c.muted ? 0.0 : toDb (outGainOf (0.5 + (2.0 * c.macroNormalised - 1.0)));
    EXPECT_NEAR (toDb (gain), expectedGainDb, 0.2) << c;
}

INSTANTIATE_TEST_SUITE_P (Racks, ModulationHostTest, testing::Values (
    RackCase { "MacroRaisesOutGain", 0.625, false },
    RackCase { "MacroLowersOutGain", 0.375, false },
    RackCase { "MutedRackLeavesOutGain", 0.625, true }),
    [] (const testing::TestParamInfo<RackCase>& info) { return std::string (info.param.name); });

TEST (ModulationHostStateTest, SavedRackSurvivesSetAndGet)
{
    auto first = loadPreparedHostTestProduct (kestrum());
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (applyRack (*first, *makeMacroRack (0.625, true)));

    const auto saved = readRack (*first);
    ASSERT_NE (saved, nullptr);

    // What was written by hand is what the product writes.
    auto* slot = saved->getChildByName ("mods") != nullptr ? saved->getChildByName ("mods")->getChildByName ("mod_0") : nullptr;
    ASSERT_NE (slot, nullptr) << saved->toString();
    EXPECT_EQ (slot->getStringAttribute ("type"), "metamod");
    EXPECT_EQ (saved->getIntAttribute ("mute"), 1);
    EXPECT_EQ (saved->getChildByName ("mods")->getNumChildElements(), 1);
    auto* cable = saved->getChildByName ("connections") != nullptr ? saved->getChildByName ("connections")->getChildByName ("connection_0")
                                                                   : nullptr;
    ASSERT_NE (cable, nullptr) << saved->toString();
    EXPECT_EQ (cable->getStringAttribute ("parameterXMLName"), "OutGain");

    auto second = loadPreparedHostTestProduct (kestrum());
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (applyRack (*second, *saved));

    const auto restored = readRack (*second);
    ASSERT_NE (restored, nullptr);
    EXPECT_TRUE (restored->isEquivalentTo (saved.get(), false))
        << "saved:\n" << saved->toString() << "\nrestored:\n" << restored->toString();
}
