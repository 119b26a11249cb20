#include "TestProduct.h"

#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvOptionsFileLocation.h"

#include <gtest/gtest.h>

namespace
{
    // Each test starts with an empty options folder under the isolated HOME.
    juce::File optionsFile()
    {
        return CvOptionsFileLocation::settingsFor ("Corvane Testproduct").getDefaultFile();
    }

    struct OptionsTest : ::testing::Test
    {
        void SetUp() override { optionsFile().getParentDirectory().deleteRecursively(); }
        void TearDown() override { SetUp(); }
    };

    float optionValue (TestProduct& p, const juce::String& key)
    {
        for (auto* o : p.getOptions())
            if (o->key == key)
                return o->value;
        return -99.0f;
    }
} // namespace

TEST_F (OptionsTest, FirstStartWritesEveryKey)
{
    {
        TestProduct product;
    }

    auto xml = juce::parseXML (optionsFile());
    ASSERT_NE (xml, nullptr) << optionsFile().getFullPathName();

    juce::PropertiesFile stored (optionsFile(), {});
    const std::pair<const char*, double> expected[] = {
        { "DarkMode", 1 }, { "EnableTooltips", 1 }, { "EnableOpenGL", 1 }, { "InterfaceSize", 0 }
    };

    for (const auto& [key, value] : expected)
    {
        EXPECT_TRUE (stored.containsKey (key)) << key;
        EXPECT_EQ (stored.getDoubleValue (key, -1), value) << key;
    }
}

TEST_F (OptionsTest, StoredValuesAreReadAndKeptInRange)
{
    struct Case
    {
        const char* key;
        const char* stored;
        float expected;
    };

    const Case cases[] = {
        { "DarkMode", "0", 0.0f },          { "InterfaceSize", "3", 3.0f },   { "InterfaceSize", "9", 4.0f },
        { "InterfaceSize", "-3", 0.0f },    { "EnableTooltips", "-1", 1.0f }, { "EnableOpenGL", "nan", 1.0f },
        { "InterfaceSize", "1e300", 4.0f },
    };

    for (const auto& c : cases)
    {
        optionsFile().getParentDirectory().deleteRecursively();
        {
            juce::PropertiesFile stored (optionsFile(), {});
            stored.setValue (c.key, c.stored);
            stored.saveIfNeeded();
        }

        TestProduct product;
        EXPECT_EQ (optionValue (product, c.key), c.expected) << c.key << " = " << c.stored;
    }
}

TEST_F (OptionsTest, UnreadableFilesGiveDefaults)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
    };

    // clang-format off
    const Case cases[] = {
        { "not xml", [] { optionsFile().getParentDirectory().createDirectory(); optionsFile().replaceWithText ("{{{ nope"); } },
        { "a folder in its place", [] { optionsFile().createDirectory(); } },
        { "empty file", [] { optionsFile().getParentDirectory().createDirectory(); optionsFile().create(); } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        optionsFile().getParentDirectory().deleteRecursively();
        c.prepare();
        TestProduct product;
        EXPECT_EQ (optionValue (product, "DarkMode"), 1.0f) << c.name;
        EXPECT_EQ (optionValue (product, "InterfaceSize"), 0.0f) << c.name;
    }
}

TEST_F (OptionsTest, AChangeIsWrittenAtOnceAndReachesOtherInstancesOnReload)
{
    TestProduct first, second;
    first.getTooltipsOption()->value = 0.0f;
    first.writeOption (first.getTooltipsOption());

    juce::PropertiesFile stored (optionsFile(), {});
    EXPECT_EQ (stored.getDoubleValue ("EnableTooltips", -1), 0.0);

    EXPECT_EQ (second.getTooltipsOption()->value, 1.0f) << "another instance keeps its copy";
    second.reloadOptionsFile();
    second.readOption (second.getTooltipsOption());
    EXPECT_EQ (second.getTooltipsOption()->value, 0.0f);

    TestProduct third;
    EXPECT_EQ (third.getTooltipsOption()->value, 0.0f) << "new instances read the file";
}

TEST_F (OptionsTest, BaseOptionsInOrder)
{
    TestProduct product;
    const char* keys[] = { "DarkMode", "EnableTooltips", "EnableOpenGL", "InterfaceSize" };
    ASSERT_EQ (product.getOptions().size(), 4);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (product.getOptions()[i]->key, keys[i]);

    EXPECT_EQ (product.getInterfaceScaleOption()->itemNames.joinIntoString (","), "100%,125%,150%,175%,200%");
    EXPECT_EQ (product.getDarkModeOption()->name, "Use Dark Skin");
}
