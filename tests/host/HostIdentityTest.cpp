// What a host reads about the plug-in before and right after it runs: the
// factory entry and the description, the class IDs, the buses (the sidechain
// as an auxiliary input), MIDI, tail, latency and the single program.

#include "tests/host/CvHostTestProducts.h"
#include "tools/hosting/CvVst3Introspection.h"

namespace
{
    class HostIdentityTest : public testing::TestWithParam<CvHostTestProduct>
    {
    };

    // JUCE's VST 2-compatible rule, which keeps a VST3 build the replacement
    // of a VST 2 build in hosts: "VST" and 'T' for the component or 'E' for
    // the controller, the VST 2 unique ID as eight hex digits, then the first
    // nine bytes of the display name with upper-case letters lowered (zeros
    // past its end), two hex digits each. Outside Windows the class ID's
    // sixteen bytes run in the order of this text.
    juce::String classIdByTheVst2Rule (const CvHostTestProduct& product, bool controller)
    {
        auto hex = [] (int value, int digits)
        { return juce::String::toHexString (value).paddedLeft ('0', digits).toUpperCase(); };

        auto text = hex (('V' << 16) | ('S' << 8) | (controller ? 'E' : 'T'), 6) + product.pluginCodeHex;
        const std::string name (product.displayName);

        for (size_t i = 0; i < 9; ++i)
        {
            auto c = i < name.size() ? (unsigned char) name[i] : (unsigned char) 0;

            if (c >= 'A' && c <= 'Z')
                c = (unsigned char) (c - 'A' + 'a');

            text << hex (c, 2);
        }

        return text;
    }
}

TEST_P (HostIdentityTest, DescribesItselfAsTheProduct)
{
    const auto& product = GetParam();
    auto plugin = loadHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);

    const auto& description = plugin->getDescription();
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.name, juce::String (product.displayName));
    EXPECT_EQ (description.manufacturerName, juce::String (product.vendor));
    EXPECT_EQ (description.version, juce::String (product.version));
    EXPECT_EQ (description.category, juce::String (product.vst3Category));
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getInstance().getName(), juce::String (product.displayName));

    const auto classInfo = CvVst3Introspection::readClassInfo (plugin->getBundle());
    ASSERT_TRUE (classInfo.has_value()) << "no audio effect class in the module's factory";
    EXPECT_EQ (classInfo->name, juce::String (product.displayName));
    EXPECT_EQ (classInfo->vendor, juce::String (product.vendor));
    EXPECT_EQ (classInfo->factoryVendor, juce::String (product.vendor));
    EXPECT_EQ (classInfo->version, juce::String (product.version));
    EXPECT_EQ (classInfo->subCategories, juce::String (product.vst3Category));
}

TEST_P (HostIdentityTest, ClassIdsFollowTheVst2CompatibleRule)
{
    const auto& product = GetParam();
    auto plugin = loadHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);

    const auto classInfo = CvVst3Introspection::readClassInfo (plugin->getBundle());
    ASSERT_TRUE (classInfo.has_value());
    EXPECT_EQ (classInfo->classId, classIdByTheVst2Rule (product, false)) << "component";
    EXPECT_EQ (classInfo->controllerClassId, classIdByTheVst2Rule (product, true)) << "edit controller";
}

TEST_P (HostIdentityTest, OffersItsBusesWithTheSidechainAsAuxiliaryInput)
{
    const auto& product = GetParam();
    auto plugin = loadHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);

    struct ExpectedBus
    {
        const char* name;
        bool isInput;
        bool isAuxiliary;
    };

    std::vector<ExpectedBus> expected { { "Input", true, false } };

    if (product.hasSidechain)
        expected.push_back ({ "Sidechain", true, true });

    expected.push_back ({ "Output", false, false });

    const auto buses = CvVst3Introspection::readAudioBuses (plugin->getInstance());
    ASSERT_EQ ((size_t) buses.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& bus = buses.getReference ((int) i);
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (bus.name, juce::String (expected[i].name));
        EXPECT_EQ (bus.isInput, expected[i].isInput);
        EXPECT_EQ (bus.isAuxiliary, expected[i].isAuxiliary);
        EXPECT_EQ (bus.channelCount, 2) << "stereo by default";
        EXPECT_TRUE (bus.isDefaultActive);
    }

    auto& instance = plugin->getInstance();
    EXPECT_EQ (instance.getTotalNumInputChannels(), product.hasSidechain ? 4 : 2);
    EXPECT_EQ (instance.getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
}

TEST_P (HostIdentityTest, ReportsTailNoLatencyAndExactlyOneProgram)
{
    const auto& product = GetParam();

    for (const auto sampleRate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string (sampleRate));
        auto plugin = loadPreparedHostTestProduct (product, sampleRate, 512);
        ASSERT_NE (plugin, nullptr);
        auto& instance = plugin->getInstance();

        juce::AudioBuffer<float> block (plugin->getNumBufferChannels(), 512);

        for (int i = 0; i < 4; ++i)
        {
            block.clear();
            plugin->processBlock (block);
        }

        CvHostedPlugin::pumpMessages (20);

        EXPECT_NEAR (instance.getTailLengthSeconds(), product.tailSeconds, 1.0 / sampleRate);
        EXPECT_EQ (CvVst3Introspection::readTailSamples (instance),
                   (juce::int64) std::llround (product.tailSeconds * sampleRate));
        EXPECT_EQ (instance.getLatencySamples(), 0) << "a fresh instance has no lookahead";
        EXPECT_EQ (CvVst3Introspection::readLatencySamples (instance), 0);

        // VST3 hosts see the program list; JUCE's host shows a program list
        // only through a program-change parameter, which one program does not get.
        const auto programs = CvVst3Introspection::readPrograms (instance);
        ASSERT_TRUE (programs.has_value());
        EXPECT_EQ (programs->numProgramLists, 1);
        EXPECT_EQ (programs->numProgramsInFirstList, 1);
        EXPECT_EQ (programs->firstProgramName, "Default") << "a host lists the program by this name";
        EXPECT_LE (instance.getNumPrograms(), 1);
        EXPECT_EQ (instance.getCurrentProgram(), 0);

        const auto stateBefore = plugin->getState();
        instance.setCurrentProgram (0);
        instance.getProgramName (0);
        CvHostedPlugin::pumpMessages (10);
        EXPECT_EQ (instance.getCurrentProgram(), 0);
        EXPECT_TRUE (plugin->getState() == stateBefore) << "selecting the only program changed the state";
    }
}

TEST_P (HostIdentityTest, TheOneProgramCarriesThePresetName)
{
    const auto& product = GetParam();
    auto plugin = loadPreparedHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);

    const std::pair<const char*, const char*> rows[] {
        { "Night Drive", "Night Drive" },
        { "", "Default" }, // a state without a preset name
        { "Default", "Default" },
    };

    for (const auto& [presetName, programName] : rows)
    {
        SCOPED_TRACE (std::string ("preset \"") + presetName + "\"");
        auto state = plugin->getProductStateXml();
        ASSERT_NE (state, nullptr);
        state->setAttribute ("presetName", presetName);
        ASSERT_TRUE (plugin->setStateXml (*state));
        CvHostedPlugin::pumpMessages (20);

        const auto programs = CvVst3Introspection::readPrograms (plugin->getInstance());
        ASSERT_TRUE (programs.has_value());
        EXPECT_EQ (programs->numProgramsInFirstList, 1);
        EXPECT_EQ (programs->firstProgramName, juce::String (programName));
    }
}

CV_INSTANTIATE_FOR_PRODUCTS (HostIdentityTest);
