// The state a host keeps in its project: it reads back byte for byte, it
// undoes any parameter changes made since it was taken, it recreates an
// instance in another instance, and state that is not the product's own
// changes nothing.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"
#include "tools/hosting/CvTestSignal.h"

namespace
{
    class HostStateTest : public testing::TestWithParam<CvHostTestProduct>
    {
    protected:
        static void run (CvHostedPlugin& plugin, int numBlocks = 2)
        {
            const auto noise = CvTestSignal::noise (-12.0, 9).generate (2, numBlocks * plugin.getSetup().blockSize,
                                                                       plugin.getSetup().sampleRate);
            const auto output = plugin.render (noise);
            EXPECT_EQ (CvSignalChecks::findBadSamples (output), "");
            CvHostedPlugin::pumpMessages (20);
        }

        static std::vector<float> getValues (CvHostedPlugin& plugin)
        {
            std::vector<float> values;

            for (int i = 0; i < plugin.getNumParameters(); ++i)
                values.push_back (plugin.getParameter (i)->getValue());

            return values;
        }

        static void setRandomValues (CvHostedPlugin& plugin, int seed)
        {
            juce::Random random (seed);
            auto* bypass = plugin.getInstance().getBypassParameter();

            for (int i = 0; i < plugin.getNumParameters(); ++i)
                if (plugin.getParameter (i) != bypass)
                    plugin.setParameter (i, random.nextFloat());
        }

        static void expectSameValues (CvHostedPlugin& plugin, const std::vector<float>& expected, const char* what)
        {
            const auto values = getValues (plugin);
            ASSERT_EQ (values.size(), expected.size());

            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_NEAR (values[i], expected[i], 1.0e-6f)
                    << what << ": " << plugin.getParameter ((int) i)->getName (1024);
        }

        static juce::String describeDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
        {
            auto xmlA = juce::AudioProcessor::getXmlFromBinary (a.getData(), (int) a.getSize());
            auto xmlB = juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
            auto productA = xmlA != nullptr ? CvHostedPlugin::unwrapProductStateXml (*xmlA) : nullptr;
            auto productB = xmlB != nullptr ? CvHostedPlugin::unwrapProductStateXml (*xmlB) : nullptr;

            return "\n--- expected\n" + (productA != nullptr ? productA->toString() : juce::String ("(no product state)"))
                 + "\n--- actual\n" + (productB != nullptr ? productB->toString() : juce::String ("(no product state)"));
        }
    };
}

TEST_P (HostStateTest, HoldsTheProductElement)
{
    const auto& product = GetParam();
    auto plugin = loadPreparedHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);
    run (*plugin);

    auto state = plugin->getProductStateXml();
    ASSERT_NE (state, nullptr) << "the VST3 component state holds no binary XML";
    EXPECT_EQ (state->getTagName(), juce::String (product.stateTag));
    EXPECT_EQ (state->getStringAttribute ("pluginVersion"), juce::String (product.version));
    EXPECT_EQ (state->getStringAttribute ("presetName"), "Default");
    EXPECT_NE (state->getChildByName ("modulation"), nullptr);
}

TEST_P (HostStateTest, ReadsBackByteForByte)
{
    auto plugin = loadPreparedHostTestProduct (GetParam());
    ASSERT_NE (plugin, nullptr);
    setRandomValues (*plugin, 21);
    run (*plugin);

    const auto first = plugin->getState();
    ASSERT_GT (first.getSize(), 0u);

    plugin->setState (first);
    CvHostedPlugin::pumpMessages (20);
    const auto second = plugin->getState();
    EXPECT_TRUE (second == first) << "get, set, get differs" << describeDifference (first, second);

    run (*plugin);
    const auto third = plugin->getState();
    EXPECT_TRUE (third == first) << "processing after a restore changed the state" << describeDifference (first, third);
}

TEST_P (HostStateTest, RestoringUndoesRandomParameterChanges)
{
    auto plugin = loadPreparedHostTestProduct (GetParam());
    ASSERT_NE (plugin, nullptr);
    run (*plugin);

    const auto original = plugin->getState();
    const auto originalValues = getValues (*plugin);

    setRandomValues (*plugin, 5);
    run (*plugin);
    ASSERT_FALSE (plugin->getState() == original) << "the parameter changes never reached the plug-in's state";

    plugin->setState (original);
    CvHostedPlugin::pumpMessages (20);
    expectSameValues (*plugin, originalValues, "after restoring");

    run (*plugin);
    expectSameValues (*plugin, originalValues, "after restoring and processing");
    const auto restored = plugin->getState();
    EXPECT_TRUE (restored == original) << describeDifference (original, restored);
}

TEST_P (HostStateTest, RecreatesAnInstanceInAnotherInstance)
{
    const auto& product = GetParam();
    auto source = loadPreparedHostTestProduct (product);
    auto copy = loadPreparedHostTestProduct (product);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (copy, nullptr);

    setRandomValues (*source, 13);
    run (*source);
    const auto state = source->getState();

    copy->setState (state);
    CvHostedPlugin::pumpMessages (20);
    run (*copy);

    // Choice parameters keep the name of their item in the state, so a
    // value the host set between two items comes back as the item's own
    // value: compare what the host shows, and the state itself.
    for (int i = 0; i < source->getNumParameters(); ++i)
    {
        auto* original = source->getParameter (i);
        auto* restored = copy->getParameter (i);
        EXPECT_EQ (restored->getCurrentValueAsText(), original->getCurrentValueAsText()) << original->getName (1024);
    }

    const auto copyState = copy->getState();
    EXPECT_TRUE (copyState == state) << describeDifference (state, copyState);
}

TEST_P (HostStateTest, IgnoresStateThatIsNotItsOwn)
{
    const auto& product = GetParam();
    auto plugin = loadPreparedHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);
    setRandomValues (*plugin, 3);
    run (*plugin);

    const auto original = plugin->getState();
    const auto originalValues = getValues (*plugin);

    // The other product's state, as a host might hand it over by mistake.
    const auto& products = getHostTestProducts();
    const auto& other = juce::String (products[0].label) == product.label ? products[1] : products[0];
    juce::MemoryBlock otherState;

    {
        auto otherPlugin = loadPreparedHostTestProduct (other);
        ASSERT_NE (otherPlugin, nullptr);
        otherState = otherPlugin->getState();
    }

    juce::MemoryBlock randomBytes (4096);
    juce::Random random (99);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    juce::MemoryBlock randomComponentState;
    {
        juce::XmlElement hostState ("VST3PluginState");
        hostState.createNewChildElement ("IComponent")->addTextElement (randomBytes.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (hostState, randomComponentState);
    }

    juce::MemoryBlock foreignXml;
    {
        juce::XmlElement foreign ("SOMEONEELSESETTINGS");
        foreign.setAttribute ("presetName", "Foreign");
        foreign.setAttribute ("DryWet", 0.123);
        juce::AudioProcessor::copyXmlToBinary (*CvHostedPlugin::wrapProductStateXml (foreign), foreignXml);
    }

    const std::pair<const char*, juce::MemoryBlock> wrongStates[] {
        { "the other product's state", otherState },
        { "random component bytes", randomComponentState },
        { "another plug-in's element", foreignXml },
        { "an empty host state", [] { juce::MemoryBlock b; juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("VST3PluginState"), b); return b; }() },
    };

    for (const auto& [what, wrongState] : wrongStates)
    {
        SCOPED_TRACE (what);
        plugin->setState (wrongState);
        CvHostedPlugin::pumpMessages (20);
        run (*plugin);
        expectSameValues (*plugin, originalValues, what);
        const auto after = plugin->getState();
        EXPECT_TRUE (after == original) << describeDifference (original, after);
    }
}

CV_INSTANTIATE_FOR_PRODUCTS (HostStateTest);
