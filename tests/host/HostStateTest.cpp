// The state a host keeps in its project: it has the form a VST 2 build of
// the product reads too, it reads back byte for byte, it undoes any parameter
// changes made since it was taken, it recreates an instance in another
// instance, a state an earlier build saved still loads, and state that is not
// the product's own changes nothing.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"
#include "tools/hosting/CvTestSignal.h"

#include <cstring>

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

            return "\n--- expected\n"
                   + (productA != nullptr ? productA->toString() : juce::String ("(no product state)"))
                   + "\n--- actual\n"
                   + (productB != nullptr ? productB->toString() : juce::String ("(no product state)"));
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

    // The component state: a "VstW" header (its size after the first eight
    // bytes, version, bypass), then a bank record ("CcnK", size, "FBCh",
    // format version, the VST 2 unique ID, ...) whose opaque chunk starts 160
    // bytes in, its size in the four bytes before it.
    const auto hostState = plugin->getStateXml();
    ASSERT_NE (hostState, nullptr);
    const auto blob = CvHostedPlugin::getComponentState (*hostState);
    ASSERT_GE (blob.getSize(), (size_t) (16 + 160));
    const auto* bytes = static_cast<const char*> (blob.getData());
    auto bigEndianAt = [bytes] (size_t offset) { return juce::ByteOrder::bigEndianInt (bytes + offset); };

    EXPECT_EQ (juce::String (bytes, 4), "VstW");
    const auto bank = 8 + (size_t) bigEndianAt (4);
    ASSERT_LE (bank + 160, blob.getSize());
    EXPECT_EQ (juce::String (bytes + bank, 4), "CcnK");
    EXPECT_EQ (juce::String (bytes + bank + 8, 4), "FBCh");
    EXPECT_EQ (juce::String::toHexString ((int) bigEndianAt (bank + 16)).toUpperCase(),
               juce::String (product.pluginCodeHex));

    const auto chunkSize = (int) bigEndianAt (bank + 156);
    ASSERT_LE (bank + 160 + (size_t) chunkSize, blob.getSize());
    const auto chunk = juce::AudioProcessor::getXmlFromBinary (bytes + bank + 160, chunkSize);
    ASSERT_NE (chunk, nullptr) << "the chunk is not the plug-in's state";
    EXPECT_TRUE (chunk->isEquivalentTo (state.get(), false));
}

TEST_P (HostStateTest, LoadsTheStateAnEarlierBuildSaved)
{
    const auto& product = GetParam();

    // Saved with corvane-host ("state get <bundle> --state <element>") by the
    // build whose VST3 class IDs did not follow the VST 2 rule and whose
    // component state was the plug-in's binary XML alone; every parameter is
    // off its default, and the preset is named "Saved Before".
    const auto saved = juce::parseXML (product.getSavedStateFixture());
    ASSERT_NE (saved, nullptr) << product.getSavedStateFixture().getFullPathName();
    const auto savedBlob = CvHostedPlugin::getComponentState (*saved);
    ASSERT_GT (savedBlob.getSize(), 4u);
    ASSERT_NE (juce::String (static_cast<const char*> (savedBlob.getData()), 4), "VstW")
        << "not a state of the earlier form";
    const auto savedElement = CvHostedPlugin::unwrapProductStateXml (*saved);
    ASSERT_NE (savedElement, nullptr);
    ASSERT_EQ (savedElement->getStringAttribute ("presetName"), "Saved Before");

    auto plugin = loadPreparedHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->setStateXml (*saved));
    CvHostedPlugin::pumpMessages (20);
    run (*plugin);

    const auto loaded = plugin->getProductStateXml();
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->isEquivalentTo (savedElement.get(), false)) << "\n--- saved\n"
                                                                     << savedElement->toString() << "\n--- loaded\n"
                                                                     << loaded->toString();

    // What the host shows agrees with the element.
    for (int i = 0; i < (int) product.productParameters.size(); ++i)
        EXPECT_NE (plugin->getParameter (i)->getValue(), product.productParameters[(size_t) i].defaultValue)
            << product.productParameters[(size_t) i].name << " is back at its default";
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

    auto asComponentState = [] (const juce::MemoryBlock& blob)
    {
        juce::XmlElement hostState ("VST3PluginState");
        hostState.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (hostState, state);
        return state;
    };

    juce::MemoryBlock randomBytes (4096);
    juce::Random random (99);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    // Component states that begin as the VST 2 chunk form or a .vstpreset
    // file does, as a damaged project might hold them, each giving sizes or
    // offsets past its own end.
    auto vst2Form = [&asComponentState] (int headerSize, const char* bankMagic, int bankBytes, juce::int32 chunkSize)
    {
        juce::MemoryOutputStream blob;

        if (headerSize >= 0)
        {
            blob.write ("VstW", 4);
            blob.writeIntBigEndian (headerSize);
            blob.writeIntBigEndian (1);
            blob.writeIntBigEndian (0);
        }

        juce::MemoryBlock bank ((size_t) bankBytes, true);
        std::memcpy (bank.getData(), bankMagic, 4);

        if (bankBytes >= 160)
        {
            const auto bigEndianSize = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) chunkSize);
            std::memcpy (static_cast<char*> (bank.getData()) + 156, &bigEndianSize, 4);
        }

        blob << bank;
        return asComponentState (blob.getMemoryBlock());
    };

    auto presetFileForm = [&asComponentState] (juce::int64 listOffset, juce::int64 chunkOffset, juce::int64 chunkSize)
    {
        juce::MemoryOutputStream blob;
        blob.write ("VST3", 4);
        blob.writeInt (1);
        blob.writeRepeatedByte ('0', 32); // class ID
        blob.writeInt64 (listOffset);     // the list follows at 48
        blob.write ("List", 4);
        blob.writeInt (1);
        blob.write ("Comp", 4);
        blob.writeInt64 (chunkOffset);
        blob.writeInt64 (chunkSize);
        return asComponentState (blob.getMemoryBlock());
    };

    juce::MemoryBlock foreignXml;
    {
        juce::XmlElement foreign ("SOMEONEELSESETTINGS");
        foreign.setAttribute ("presetName", "Foreign");
        foreign.setAttribute ("DryWet", 0.123);
        juce::AudioProcessor::copyXmlToBinary (*CvHostedPlugin::wrapProductStateXml (foreign), foreignXml);
    }

    // clang-format off
    const std::pair<const char*, juce::MemoryBlock> wrongStates[] {
        { "the other product's state", otherState },
        { "random component bytes", asComponentState (randomBytes) },
        { "a VST 2 header longer than the state", vst2Form (0x7ffffff0, "CcnK", 200, 0) },
        { "a VST 2 bank cut short", vst2Form (8, "CcnK", 16, 0) },
        { "a bank record shorter than its header", vst2Form (-1, "CcnK", 40, 0) },
        { "a bank whose chunk is longer than the state", vst2Form (8, "CcnK", 170, 0x7fffffff) },
        { "a preset file whose chunk list lies past its end", presetFileForm (0x7fffff00, 0, 0) },
        { "a preset file whose chunk starts before it", presetFileForm (48, -64, 100) },
        { "another plug-in's element", foreignXml },
        { "an empty host state", [] { juce::MemoryBlock b; juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("VST3PluginState"), b); return b; }() },
    };
    // clang-format on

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
