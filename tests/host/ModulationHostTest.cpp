// The modulation rack as a host restores it: a rack carried in the product
// state reaches the sound (a macro cabled to "Out Gain" moves the level,
// unless the rack is muted; a tempo-synced sine moves it once a beat), and a
// saved rack comes back unchanged in both products.

#include "framework/processor/CvOutsideXml.h"
#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"
#include "tests/support/CvStateTexts.h"
#include "tools/hosting/CvEditorWindow.h"
#include "tools/hosting/CvLinkedRack.h"
#include "tools/hosting/CvTestSignal.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace
{
    const CvHostTestProduct& kestrum()
    {
        return getHostTestProducts()[0];
    }

    double toDb (double gain)
    {
        return 19.9315685693 * std::log10 (gain);
    }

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

    // The lag (in windows) at which a sequence best matches itself, searched
    // from minimumLag to maximumLag.
    int strongestPeriod (const std::vector<double>& values, int minimumLag, int maximumLag)
    {
        double mean = 0.0;

        for (auto v : values)
            mean += v / (double) values.size();

        int best = minimumLag;
        double bestScore = -1.0e300;

        for (int lag = minimumLag; lag <= maximumLag; ++lag)
        {
            double score = 0.0;

            for (size_t i = (size_t) lag; i < values.size(); ++i)
                score += (values[i] - mean) * (values[i - (size_t) lag] - mean);

            score /= (double) (values.size() - (size_t) lag);

            if (score > bestScore)
            {
                bestScore = score;
                best = lag;
            }
        }

        return best;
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

    class ModulationHostTest : public testing::TestWithParam<RackCase>
    {
    };
}

TEST_P (ModulationHostTest, MacroCabledToOutGainSetsTheLevel)
{
    const auto& c = GetParam();
    constexpr auto sampleRate = 48000.0;
    auto plugin = loadPreparedHostTestProduct (kestrum(), sampleRate, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (applyHostTestRack (*plugin, *makeMacroRack (c.macroNormalised, c.muted)));

    const auto numSamples = (int) (0.5 * sampleRate);
    juce::AudioBuffer<float> input (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            input.setSample (channel, i,
                             (float) (0.1 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate)));

    const auto output = plugin->render (input, &input);
    ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

    // Past the gain smoothing: the default ratio of 1 leaves only Out Gain.
    const auto tail = numSamples / 5;
    const auto gain =
        output.getMagnitude (0, numSamples - tail, tail) / input.getMagnitude (0, numSamples - tail, tail);
    // The macro's output (-1 to +1) adds to Out Gain's normalised middle.
    const auto expectedGainDb = c.muted ? 0.0 : toDb (outGainOf (0.5 + (2.0 * c.macroNormalised - 1.0)));
    EXPECT_NEAR (toDb (gain), expectedGainDb, 0.2) << c;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Racks, ModulationHostTest, testing::Values (
    RackCase { "MacroRaisesOutGain", 0.625, false },
    RackCase { "MacroLowersOutGain", 0.375, false },
    RackCase { "MutedRackLeavesOutGain", 0.625, true }),
    [] (const testing::TestParamInfo<RackCase>& paramInfo) { return std::string (paramInfo.param.name); });
// clang-format on

TEST (ModulationHostLfoTest, TempoSyncedSineMovesTheLevelOnceABeatAt120Bpm)
{
    constexpr auto sampleRate = 48000.0;
    constexpr int window = 480; // 10 ms
    auto plugin = loadPreparedHostTestProduct (kestrum(), sampleRate, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getPlayHead().getTempo(), 120.0);

    // FREQ at 0.675 picks the 14th rate division, "1/4": one cycle a beat,
    // 0.5 s at 120 bpm.
    ASSERT_TRUE (applyHostTestRack (*plugin, *makeTempoSyncedSineRack (0.675, 0.625)));

    const auto numSamples = (int) (3.0 * sampleRate);
    juce::AudioBuffer<float> input (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            input.setSample (channel, i,
                             (float) (0.1 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate)));

    const auto output = plugin->render (input, &input);
    ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

    std::vector<double> envelope;

    for (int start = window * 10; start + window <= numSamples; start += window)
        envelope.push_back (output.getRMSLevel (0, start, window));

    const auto lowest = *std::min_element (envelope.begin(), envelope.end());
    const auto highest = *std::max_element (envelope.begin(), envelope.end());
    EXPECT_GT (highest / lowest, 1.5) << "the level hardly moves";
    EXPECT_NEAR (strongestPeriod (envelope, 20, 100), 50, 1) << "period in 10 ms windows";
}

class ModulationHostStateTest : public testing::TestWithParam<int>
{
};

TEST_P (ModulationHostStateTest, SavedRackSurvivesSetAndGet)
{
    const auto& product = getHostTestProducts()[(size_t) GetParam()];
    auto first = loadPreparedHostTestProduct (product);
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (applyHostTestRack (*first, *makeMacroRack (0.625, true)));

    const auto saved = first->getProductRack();
    ASSERT_NE (saved, nullptr);

    // What was written by hand is what the product writes.
    auto* slot =
        saved->getChildByName ("mods") != nullptr ? saved->getChildByName ("mods")->getChildByName ("mod_0") : nullptr;
    ASSERT_NE (slot, nullptr) << saved->toString();
    EXPECT_EQ (slot->getStringAttribute ("type"), "metamod");
    EXPECT_EQ (saved->getIntAttribute ("mute"), 1);
    EXPECT_EQ (saved->getChildByName ("mods")->getNumChildElements(), 1);
    auto* cable = saved->getChildByName ("connections") != nullptr
                      ? saved->getChildByName ("connections")->getChildByName ("connection_0")
                      : nullptr;
    ASSERT_NE (cable, nullptr) << saved->toString();
    EXPECT_EQ (cable->getStringAttribute ("parameterXMLName"), "OutGain");

    expectRackRestoresUnchanged (product, *saved);
}

TEST_P (ModulationHostStateTest, StatesTheReaderRefusesChangeNothing)
{
    // Plausible states handed over as the VST3 component state, with what
    // used to take down the thread that loaded them in their rack. A state
    // that cannot be read changes nothing: parameters, preset name and rack
    // stay as they were, and the instance goes on playing.
    const auto& product = getHostTestProducts()[(size_t) GetParam()];
    auto plugin = loadPreparedHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (applyHostTestRack (*plugin, *makeMacroRack (0.625, false)));
    plugin->setParameter (0, 0.3f);

    juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), plugin->getSetup().blockSize);
    block.clear();
    plugin->processBlock (block);
    CvHostedPlugin::pumpMessages (20);
    const auto before = plugin->getState();
    const auto rackBefore = plugin->getProductRack();
    ASSERT_NE (rackBefore, nullptr);

    const std::pair<const char*, juce::String> racks[] = {
        { "30,000 nested elements (a stack overflow)", CvStateTexts::nestedElements (30000) },
        { "an instruction before text (a parser that never returns)", "<?x?>text" },
    };

    for (const auto& [what, inside] : racks)
    {
        SCOPED_TRACE (what);
        const auto tag = juce::String (product.stateTag);
        const auto productState = CvOutsideXml::binaryOfText ("<" + tag + " presetName=\"Unreadable\"><modulation>"
                                                              + inside + "</modulation></" + tag + ">");
        plugin->setComponentState (productState);
        CvHostedPlugin::pumpMessages (50);

        const auto noise = CvTestSignal::noise (-12.0, 4).generate (2, 4 * plugin->getSetup().blockSize,
                                                                    plugin->getSetup().sampleRate);
        EXPECT_EQ (CvSignalChecks::findBadSamples (plugin->render (noise)), "");

        EXPECT_EQ (plugin->getParameter (0)->getValue(), 0.3f);
        const auto rackAfter = plugin->getProductRack();
        ASSERT_NE (rackAfter, nullptr);
        EXPECT_TRUE (rackAfter->isEquivalentTo (rackBefore.get(), false)) << rackAfter->toString();
        EXPECT_EQ (plugin->getProductStateXml()->getStringAttribute ("presetName"), "Default");
        EXPECT_TRUE (plugin->getState() == before);
    }
}

TEST_P (ModulationHostStateTest, AFullyLinkedRackAtTheStoredLimitsLoadsWithoutStalling)
{
    // Linking a control repaints the controls of its automation slot, and
    // each output a slot takes lays the slot out: done for every one of some
    // four thousand links in one rebuild, that once held the message thread
    // for seconds. Loading, the message thread's rebuild included, must take
    // nothing like that, with the editor closed or open on the shown panel,
    // and give the rack it was handed.
    const auto& product = getHostTestProducts()[(size_t) GetParam()];
    const auto rack = CvLinkedRack::makeFullyLinked();
    const int linksHandedOver = CvLinkedRack::countLinks (*rack);
    ASSERT_EQ (linksHandedOver, CvLinkedRack::maxStoredSlots * CvLinkedRack::linksPerSlot);
    const auto loadBoundMs = (CORVANE_SANITIZED ? 10.0 : 1.0) * 3000.0;

    for (const bool editorOpen : { false, true })
    {
        SCOPED_TRACE (editorOpen ? "editor open" : "editor closed");

        if (editorOpen && ! CvEditorWindow::haveDisplay())
            GTEST_SKIP() << "no display for the editor (run under xvfb-run)";

        // A stall is the same every time, a busy machine is not: a load that
        // took too long is tried once more on a new instance, and the
        // quicker of the two counts.
        double quickestMs = 0.0;

        for (int attempt = 0; attempt < 2; ++attempt)
        {
            auto plugin = loadPreparedHostTestProduct (product);
            ASSERT_NE (plugin, nullptr);
            showHostTestPanel (*plugin, true); // the slots are on screen as they are rebuilt
            std::unique_ptr<CvEditorWindow> window;

            if (editorOpen)
            {
                juce::String error;
                window = CvEditorWindow::open (plugin->getInstance(), error);
                ASSERT_NE (window, nullptr) << error;
                CvEditorWindow::pumpMessages (100);
            }

            const auto started = juce::Time::getMillisecondCounterHiRes();
            ASSERT_TRUE (plugin->setProductRack (*rack, 60000)) << "not rebuilt within a minute";
            const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
            std::cout << product.label << (editorOpen ? ", editor open: " : ", editor closed: ") << "rack of "
                      << linksHandedOver << " links loaded in " << juce::roundToInt (elapsedMs) << " ms" << std::endl;
            quickestMs = attempt == 0 ? elapsedMs : juce::jmin (quickestMs, elapsedMs);

            CvHostedPlugin::pumpMessages (150);
            const auto saved = plugin->getProductRack();
            ASSERT_NE (saved, nullptr);
            EXPECT_EQ (saved->getChildByName ("mods")->getNumChildElements(), CvLinkedRack::maxStoredSlots);
            EXPECT_EQ (CvLinkedRack::countLinks (*saved), linksHandedOver);

            if (quickestMs < loadBoundMs)
                break;
        }

        EXPECT_LT (quickestMs, loadBoundMs) << "the load stalls for seconds";
    }
}

INSTANTIATE_TEST_SUITE_P (Products, ModulationHostStateTest, testing::Values (0, 1),
                          [] (const testing::TestParamInfo<int>& paramInfo)
                          { return std::string (getHostTestProducts()[(size_t) paramInfo.param].label); });
