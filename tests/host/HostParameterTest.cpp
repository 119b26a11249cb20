// The parameter list a host shows and automates: names in order, the
// automation slots, the bypass parameter, values and defaults in range,
// switches and choices with their steps, texts for every value, and values
// that stay where the host put them.

#include "tests/host/CvHostTestProducts.h"
#include "tools/hosting/CvVst3Introspection.h"

#include <map>

namespace
{
    // Reads a product's parameters as JUCE's host sees them, and the step counts also from the
    // VST3 bundle, and compares them with the product table. Position ties the two together:
    // product parameters come first, then the automation slots, then the bypass, so comparing an
    // index with productParameters.size() tells whether the table describes it. Tests that check
    // values after a change or a restore pump messages first, so that news between plug-in and
    // host has time to arrive. The fixture holds no state; each test loads its own instances.
    class HostParameterTest : public testing::TestWithParam<CvHostTestProduct>
    {
    };

    // Normalised values: both ends, points close to them and points between. Some fall between the
    // steps of a switch, such as 0.333 with two steps, and must have a text as well.
    const float probeValues[] { 0.0f, 0.001f, 0.1f, 0.25f, 0.333f, 0.5f, 0.75f, 0.9f, 0.999f, 1.0f };
}

TEST_P (HostParameterTest, ListsProductParametersThenAutomationSlotsThenBypass)
{
    const auto& product = GetParam();
    auto plugin = loadHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);

    // Stops the test on a mismatch, since the loops below use the parameter pointers without
    // checking them.
    ASSERT_EQ (plugin->getNumParameters(), product.getNumHostParameters());

    // Runs on through both loops and ends at the bypass: with 10 product parameters and 8 slots,
    // the slots take 10 to 17 and the bypass is 18.
    int index = 0;

    for (const auto& expected : product.productParameters)
    {
        auto* parameter = plugin->getParameter (index);
        EXPECT_EQ (parameter->getName (1024), juce::String (expected.name)) << "host parameter " << index;
        EXPECT_TRUE (parameter->isAutomatable()) << expected.name;
        ++index;
    }

    for (int slot = 1; slot <= product.numAutomationSlots; ++slot)
    {
        auto* parameter = plugin->getParameter (index);
        EXPECT_EQ (parameter->getName (1024), "Modulation Control " + juce::String (slot))
            << "host parameter " << index;
        EXPECT_TRUE (parameter->isAutomatable()) << "slot " << slot;
        ++index;
    }

    auto* bypass = plugin->getInstance().getBypassParameter();
    ASSERT_NE (bypass, nullptr) << "hosts need a bypass parameter to bypass a VST3";
    // Compares pointers, so the parameter JUCE picks out as the bypass must be the very one in
    // last place, not just one of the same name.
    EXPECT_EQ (bypass, plugin->getParameter (index)) << "the host bypass comes last";
    EXPECT_EQ (bypass->getName (1024), "Host Bypass");

    // A user picks parameters from a host's list by name.
    std::map<juce::String, int> firstIndexOfName;

    for (int i = 0; i < plugin->getNumParameters(); ++i)
    {
        const auto name = plugin->getParameter (i)->getName (1024);
        // emplace leaves an existing entry alone and returns it, so for a name used at 3 and again
        // at 7 the message gives both positions.
        const auto [first, isNew] = firstIndexOfName.emplace (name, i);
        EXPECT_TRUE (isNew) << "host parameters " << first->second << " and " << i << " are both named " << name;
    }
}

TEST_P (HostParameterTest, SwitchesAndChoicesTellTheHostTheirSteps)
{
    const auto& product = GetParam();
    auto plugin = loadPreparedHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);

    const auto vst3Parameters = CvVst3Introspection::readParameters (plugin->getBundle());
    // Equal sizes let one index address both lists in the loop below.
    ASSERT_EQ (vst3Parameters.size(), plugin->getNumParameters());

    // Every stepped parameter moved off its default to a step of its own.
    std::vector<std::pair<int, float>> stepsSet;

    for (int i = 0; i < plugin->getNumParameters(); ++i)
    {
        auto* parameter = plugin->getParameter (i);
        const auto name = parameter->getName (1024);
        const auto& vst3 = vst3Parameters.getReference (i);
        const auto isProductParameter = i < (int) product.productParameters.size();

        // The position must be tested first: slots and bypass lie past the end of
        // productParameters, and the second half would read beyond it.
        if (! isProductParameter || product.productParameters[(size_t) i].steps.empty())
        {
            // The bypass is neither in the table nor expected to be continuous, so its steps are
            // not checked here.
            if (parameter == plugin->getInstance().getBypassParameter())
                continue;

            EXPECT_EQ (vst3.stepCount, 0) << name << " is continuous";
            EXPECT_FALSE (parameter->isDiscrete()) << name;
            continue;
        }

        const auto& steps = product.productParameters[(size_t) i].steps;
        const auto numSteps = (int) steps.size();
        // VST3 counts the intervals between steps and uses 0 for a continuous parameter, while
        // JUCE counts the steps themselves. A choice of four has a stepCount of 3 and a
        // getNumSteps of 4.
        EXPECT_EQ (vst3.stepCount, numSteps - 1) << name;
        EXPECT_TRUE (parameter->isDiscrete()) << name;
        EXPECT_EQ (parameter->getNumSteps(), numSteps) << name;

        // Steps lie evenly over 0 to 1, so four of them sit at 0, 1/3, 2/3 and 1. A table entry
        // needs at least two steps, or this divides by zero.
        for (int step = 0; step < numSteps; ++step)
            EXPECT_EQ (parameter->getText ((float) step / (float) (numSteps - 1), 1024),
                       juce::String (steps[(size_t) step]))
                << name << " step " << step;

        const auto defaultStep = (int) std::lround (parameter->getDefaultValue() * (float) (numSteps - 1));
        // The offset from the default is between 1 and numSteps - 1, so the result never wraps
        // back onto the default. With four steps, default step 1 and i = 5, the offset is 1 + 5 %
        // 3 = 3 and the step is 4 % 4 = 0; a two-way switch simply flips.
        const auto step = (defaultStep + 1 + i % (numSteps - 1)) % numSteps;
        stepsSet.emplace_back (i, (float) step / (float) (numSteps - 1));
        plugin->setParameter (i, stepsSet.back().second);
    }

    // A host that stores a step finds it again when the project reopens.
    juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), 512);
    block.clear();
    // A VST3 host passes parameter changes along with a block, so one is processed and messages
    // are pumped before the state is taken.
    plugin->processBlock (block);
    CvHostedPlugin::pumpMessages (20);
    const auto state = plugin->getState();

    // The second instance starts at its defaults, and no stored step equals its default, so a
    // restore that did nothing would fail below.
    auto reopened = loadPreparedHostTestProduct (product);
    ASSERT_NE (reopened, nullptr);
    reopened->setState (state);
    CvHostedPlugin::pumpMessages (20);

    for (const auto& [index, value] : stepsSet)
        EXPECT_NEAR (reopened->getParameter (index)->getValue(), value, 1.0e-6f)
            << reopened->getParameter (index)->getName (1024);
}

TEST_P (HostParameterTest, FreshInstanceSitsAtItsDefaults)
{
    const auto& product = GetParam();
    auto plugin = loadPreparedHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);

    // One block, so that anything the plug-in corrects on its own has happened.
    juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), 512);
    block.clear();
    plugin->processBlock (block);
    CvHostedPlugin::pumpMessages (20);

    for (int i = 0; i < plugin->getNumParameters(); ++i)
    {
        auto* parameter = plugin->getParameter (i);
        const auto name = parameter->getName (1024);
        // Slots and bypass are not in the table and are expected to default to 0.
        const auto expectedDefault =
            i < (int) product.productParameters.size() ? product.productParameters[(size_t) i].defaultValue : 0.0f;
        EXPECT_NEAR (parameter->getDefaultValue(), expectedDefault, 1.0e-6f) << "default of " << name;
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1.0e-6f) << "value of " << name;
    }
}

// The instance is loaded but not prepared, so the texts must work before any prepare.
TEST_P (HostParameterTest, GivesTextsForEveryValueAndReadsThemBack)
{
    auto plugin = loadHostTestProduct (GetParam());
    ASSERT_NE (plugin, nullptr);

    for (int i = 0; i < plugin->getNumParameters(); ++i)
    {
        auto* parameter = plugin->getParameter (i);
        const auto name = parameter->getName (1024);

        for (const auto value : probeValues)
        {
            const auto text = parameter->getText (value, 1024);
            EXPECT_TRUE (text.trim().isNotEmpty()) << name << " at " << value << " has no text";

            const auto parsed = parameter->getValueForText (text);
            // Only a finite value within 0 to 1 is required, not the value that went in, since a
            // text may show it rounded.
            EXPECT_TRUE (std::isfinite (parsed) && parsed >= 0.0f && parsed <= 1.0f)
                << name << ": the text \"" << text << "\" of " << value << " reads back as " << parsed;
        }

        // Stands for what a user may type: words, numbers far out of range, stray units, and
        // "nan", which C's number parsing accepts as a number.
        for (const auto* nonsense : { "", "abc", "-1e30", "1e30", "nan", "%%%", "100 % Wet dB Hz" })
        {
            const auto parsed = parameter->getValueForText (nonsense);
            EXPECT_TRUE (std::isfinite (parsed) && parsed >= 0.0f && parsed <= 1.0f)
                << name << ": \"" << nonsense << "\" reads as " << parsed;
        }

        EXPECT_TRUE (parameter->getCurrentValueAsText().isNotEmpty()) << name;
    }
}

TEST_P (HostParameterTest, KeepsWhatTheHostSetsAcrossProcessing)
{
    auto plugin = loadPreparedHostTestProduct (GetParam());
    ASSERT_NE (plugin, nullptr);

    auto* bypass = plugin->getInstance().getBypassParameter();
    // A fixed seed draws the same values on every run, so a failure can be repeated.
    juce::Random random (7);
    std::vector<float> setValues;

    for (int i = 0; i < plugin->getNumParameters(); ++i)
    {
        // The bypass stays off so that the blocks below are really processed. Its 0 is stored too,
        // which keeps setValues in step with the parameter index.
        const auto value = plugin->getParameter (i) == bypass ? 0.0f : random.nextFloat();
        setValues.push_back (value);
        plugin->setParameter (i, value);
    }

    juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), 512);

    // Blocks and messages alternate, so a correction the plug-in makes while processing has time
    // to reach the host before the values are compared.
    for (int round = 0; round < 4; ++round)
    {
        block.clear();
        plugin->processBlock (block);
        CvHostedPlugin::pumpMessages (10);
    }

    // Switches and choices were given values between their steps as well, and these must read back
    // unrounded: 0.37 on a two-way switch stays 0.37.
    for (int i = 0; i < plugin->getNumParameters(); ++i)
        EXPECT_NEAR (plugin->getParameter (i)->getValue(), setValues[(size_t) i], 1.0e-6f)
            << plugin->getParameter (i)->getName (1024) << " moved by itself";
}

CV_INSTANTIATE_FOR_PRODUCTS (HostParameterTest);
