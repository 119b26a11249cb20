// The state a host keeps in its project: it has the form a VST 2 build of
// the product reads too, it reads back byte for byte, it undoes any parameter
// changes made since it was taken, it recreates an instance in another
// instance, a state an earlier build saved still loads, state that is not
// the product's own, or is crafted to break the reading, changes nothing, and
// of two states set back to back the last one wins whole.

#include "tests/host/CvClientPrivateData.h"
#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"
#include "tools/hosting/CvEditorWindow.h"
#include "tools/hosting/CvTestSignal.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

namespace
{
    void run (CvHostedPlugin& plugin, int numBlocks = 2)
    {
        const auto noise = CvTestSignal::noise (-12.0, 9).generate (2, numBlocks * plugin.getSetup().blockSize,
                                                                    plugin.getSetup().sampleRate);
        const auto output = plugin.render (noise);
        EXPECT_EQ (CvSignalChecks::findBadSamples (output), "");
        CvHostedPlugin::pumpMessages (20);
    }

    std::vector<float> getValues (CvHostedPlugin& plugin)
    {
        std::vector<float> values;

        for (int i = 0; i < plugin.getNumParameters(); ++i)
            values.push_back (plugin.getParameter (i)->getValue());

        return values;
    }

    void setRandomValues (CvHostedPlugin& plugin, int seed)
    {
        juce::Random random (seed);
        auto* bypass = plugin.getInstance().getBypassParameter();

        for (int i = 0; i < plugin.getNumParameters(); ++i)
            if (plugin.getParameter (i) != bypass)
                plugin.setParameter (i, random.nextFloat());
    }

    void expectSameValues (CvHostedPlugin& plugin, const std::vector<float>& expected, const char* what)
    {
        const auto values = getValues (plugin);
        ASSERT_EQ (values.size(), expected.size());

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (values[i], expected[i], 1.0e-6f)
                << what << ": " << plugin.getParameter ((int) i)->getName (1024);
    }

    juce::String describeDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        auto xmlA = juce::AudioProcessor::getXmlFromBinary (a.getData(), (int) a.getSize());
        auto xmlB = juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
        auto productA = xmlA != nullptr ? CvHostedPlugin::unwrapProductStateXml (*xmlA) : nullptr;
        auto productB = xmlB != nullptr ? CvHostedPlugin::unwrapProductStateXml (*xmlB) : nullptr;

        return "\n--- expected\n" + (productA != nullptr ? productA->toString() : juce::String ("(no product state)"))
               + "\n--- actual\n" + (productB != nullptr ? productB->toString() : juce::String ("(no product state)"));
    }

    // The component state in the VST 2 chunk form: a "VstW" header whose
    // size field says headerSize (no header when it is negative), a bank
    // record of bankBytes bytes starting with bankMagic whose chunk size
    // field, when there is room for it, says chunkSize, then the chunk.
    juce::MemoryBlock vst2Form (int headerSize, const char* bankMagic, int bankBytes, juce::int32 chunkSize,
                                const juce::MemoryBlock& chunk = {})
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

        blob << bank << chunk;
        return blob.getMemoryBlock();
    }

    // The chunk form the current build writes, with a chunk size that tells the truth.
    juce::MemoryBlock vst2Form (const juce::MemoryBlock& chunk)
    {
        return vst2Form (8, "CcnK", 160, (juce::int32) chunk.getSize(), chunk);
    }

    // A whole .vstpreset file: the header, whose list offset says
    // listOffset, a chunk list at 48 of "Comp" entries, each giving a chunk's
    // offset and size, then what follows.
    juce::MemoryBlock presetFileForm (juce::int64 listOffset,
                                      const std::vector<std::pair<juce::int64, juce::int64>>& entries,
                                      const juce::MemoryBlock& following = {})
    {
        juce::MemoryOutputStream blob;
        blob.write ("VST3", 4);
        blob.writeInt (1);
        blob.writeRepeatedByte ('0', 32); // class ID
        blob.writeInt64 (listOffset);
        blob.write ("List", 4);
        blob.writeInt ((int) entries.size());

        for (const auto& [chunkOffset, chunkSize] : entries)
        {
            blob.write ("Comp", 4);
            blob.writeInt64 (chunkOffset);
            blob.writeInt64 (chunkSize);
        }

        blob << following;
        return blob.getMemoryBlock();
    }

    class HostStateTest : public testing::TestWithParam<CvHostTestProduct>
    {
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

    auto asComponentState = [] (const juce::MemoryBlock& blob) { return CvHostedPlugin::hostStateFor (blob); };

    juce::MemoryBlock randomBytes (4096);
    juce::Random random (99);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    // Component states that begin as the VST 2 chunk form or a .vstpreset
    // file does, as a damaged project might hold them, each giving sizes or
    // offsets past its own end.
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
        { "a VST 2 header longer than the state", asComponentState (vst2Form (0x7ffffff0, "CcnK", 200, 0)) },
        { "a VST 2 bank cut short", asComponentState (vst2Form (8, "CcnK", 16, 0)) },
        { "a bank record shorter than its header", asComponentState (vst2Form (-1, "CcnK", 40, 0)) },
        { "a bank whose chunk is longer than the state", asComponentState (vst2Form (8, "CcnK", 170, 0x7fffffff)) },
        { "a preset file whose chunk list lies past its end", asComponentState (presetFileForm (0x7fffff00, { { 0, 0 } })) },
        { "a preset file whose chunk starts before it", asComponentState (presetFileForm (48, { { -64, 100 } })) },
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

namespace
{
    // The slot row and its scroll bar, which the editor adds while the panel is shown.
    constexpr int panelSectionHeight = 97;

    // One sine LFO slot as the product writes it, its AMP knob at amp; each
    // link ties a knob ("AMP", "FREQ") or the output's "scale" to an
    // automation slot.
    std::unique_ptr<juce::XmlElement>
    makeLinkedRack (double amp, const std::vector<std::pair<juce::String, int>>& links, bool shown)
    {
        auto linkOf = [&links] (const juce::String& name)
        {
            for (const auto& [control, slot] : links)
                if (control == name)
                    return slot;

            return -1;
        };

        auto rack = std::make_unique<juce::XmlElement> ("modulation");
        rack->setAttribute ("isModulationVisible", shown ? 1 : 0);
        rack->setAttribute ("mute", 0);

        auto* slot = rack->createNewChildElement ("mods")->createNewChildElement ("mod_0");
        slot->setAttribute ("index", 0);
        slot->setAttribute ("bipolar", 1);
        slot->setAttribute ("tempoSync", 0);
        slot->setAttribute ("minimized", 0);
        slot->setAttribute ("type", "sine");

        auto* output = slot->createNewChildElement ("outputs")->createNewChildElement ("out_0");
        output->setAttribute ("scale", 0.75);

        if (linkOf ("scale") >= 0)
            output->setAttribute ("automationIndex", linkOf ("scale"));

        auto* sliders = slot->createNewChildElement ("sliders");

        for (const auto& [name, value] : { std::pair<juce::String, double> { "AMP", amp }, { "FREQ", 0.4 } })
        {
            auto* slider = sliders->createNewChildElement ("slider");
            slider->setAttribute ("name", name);
            slider->setAttribute ("value", value);

            if (linkOf (name) >= 0)
                slider->setAttribute ("automationIndex", linkOf (name));
        }

        slot->createNewChildElement ("buttons");
        rack->createNewChildElement ("connections");
        return rack;
    }

    struct StatePairCase
    {
        const char* name;
        std::unique_ptr<juce::XmlElement> firstRack, secondRack; // none: a state without a rack
        const char* secondPresetName;
    };
}

TEST_P (HostStateTest, TheLastOfTwoStatesSetBackToBackWinsWhole)
{
    // A host restores a preset and then the project's state with no message-
    // loop turn between them. Each state's rack is rebuilt later, on the
    // plug-in's message thread: with an editor open that is the host's thread,
    // with none a thread of the plug-in's own, running beside the host's. The
    // result must be what the two states give with the loop running between
    // them: the first one's rebuild must not write the values of its linked
    // controls over the automation slots the second state set.
    const auto& product = GetParam();
    auto source = loadPreparedHostTestProduct (product);
    auto spaced = loadPreparedHostTestProduct (product);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (spaced, nullptr);

    // A state as the product saves it: every host parameter at a value of the
    // seed's, then the rack rebuilt, so a linked automation slot holds its
    // control's value.
    auto makeSavedState = [&source] (int seed, const juce::XmlElement* rack, const char* presetName)
    {
        setRandomValues (*source, seed);

        if (rack != nullptr && ! applyHostTestRack (*source, *rack))
            return std::unique_ptr<juce::XmlElement>();

        auto state = source->getProductStateXml();

        if (state != nullptr)
        {
            state->setAttribute ("presetName", presetName);

            if (rack == nullptr)
                state->removeChildElement (state->getChildByName ("modulation"), true);
        }

        return state;
    };

    // clang-format off
    const StatePairCase cases[] {
        { "a link, then none", makeLinkedRack (0.5, { { "AMP", 0 } }, true), makeLinkedRack (0.3, {}, false), "Project" },
        { "links of other values and controls", makeLinkedRack (0.5, { { "AMP", 0 } }, false),
          makeLinkedRack (0.8, { { "scale", 0 }, { "FREQ", 1 } }, true), "Project" },
        { "no link, then a preset with links", makeLinkedRack (0.5, {}, true),
          makeLinkedRack (0.2, { { "AMP", 0 }, { "FREQ", 2 } }, false), "Preset" },
        { "a link, then a state without a rack", makeLinkedRack (0.5, { { "AMP", 0 } }, true), nullptr, "Project" },
    };
    // clang-format on

    struct StatePair
    {
        const char* name;
        std::unique_ptr<juce::XmlElement> first, second, expected;
        std::vector<float> expectedValues;
    };

    std::vector<StatePair> pairs;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int seed = (int) pairs.size();
        StatePair pair { c.name,
                         makeSavedState (10 + seed, c.firstRack.get(), "First"),
                         makeSavedState (20 + seed, c.secondRack.get(), c.secondPresetName),
                         {},
                         {} };
        ASSERT_NE (pair.first, nullptr);
        ASSERT_NE (pair.second, nullptr);
        ASSERT_NE (pair.first->getStringAttribute ("ModControl1"), pair.second->getStringAttribute ("ModControl1"));

        ASSERT_TRUE (spaced->setProductStates ({ pair.first.get() }));
        ASSERT_TRUE (spaced->setProductStates ({ pair.second.get() }));
        pair.expected = spaced->getProductStateXml();
        pair.expectedValues = getValues (*spaced);
        ASSERT_NE (pair.expected, nullptr);
        pairs.push_back (std::move (pair));
    }

    // With an editor open, its height follows the panel of the rack that won.
    auto expectSecondWins = [&pairs] (CvHostedPlugin& plugin, juce::AudioProcessorEditor* editor)
    {
        const int heightPanelHidden = editor != nullptr ? editor->getHeight() : 0;

        for (const auto& pair : pairs)
        {
            SCOPED_TRACE (pair.name);
            ASSERT_TRUE (plugin.setProductStates ({ pair.first.get(), pair.second.get() }))
                << "the last rack was not rebuilt within 5 s";
            CvHostedPlugin::pumpMessages (150);

            EXPECT_EQ (plugin.getParameter (plugin.findParameter ("Modulation Control 1"))->getValue(),
                       (float) pair.second->getDoubleAttribute ("ModControl1"));
            expectSameValues (plugin, pair.expectedValues, pair.name);

            const auto loaded = plugin.getProductStateXml();
            ASSERT_NE (loaded, nullptr);
            EXPECT_TRUE (loaded->isEquivalentTo (pair.expected.get(), false))
                << "\n--- expected\n"
                << pair.expected->toString() << "\n--- loaded\n"
                << loaded->toString();

            if (editor != nullptr)
            {
                const bool shown =
                    pair.expected->getChildByName ("modulation")->getBoolAttribute ("isModulationVisible");
                const int expectedHeight = heightPanelHidden + (shown ? panelSectionHeight : 0);

                // The editor lays itself out on its next tick, which a slow
                // machine (or a sanitizer) may bring later than the pause above.
                for (int waited = 0; waited < 5000 && editor->getHeight() != expectedHeight; waited += 20)
                    CvHostedPlugin::pumpMessages (20);

                EXPECT_EQ (editor->getHeight(), expectedHeight) << "editor height";
            }
        }
    };

    {
        SCOPED_TRACE ("no editor open");
        auto plugin = loadPreparedHostTestProduct (product);
        ASSERT_NE (plugin, nullptr);
        expectSecondWins (*plugin, nullptr);
    }

    if (! CvEditorWindow::haveDisplay())
        GTEST_SKIP() << "no display for the editor (run under xvfb-run)";

    SCOPED_TRACE ("editor open");
    auto plugin = loadPreparedHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);
    juce::String error;
    const auto window = CvEditorWindow::open (plugin->getInstance(), error);
    ASSERT_NE (window, nullptr) << error;
    CvEditorWindow::pumpMessages (100);
    expectSecondWins (*plugin, &window->getEditor());
}

CV_INSTANTIATE_FOR_PRODUCTS (HostStateTest);

//==============================================================================
// States crafted to break the client's own reading, as an outside campaign of
// damaged projects hands them over: the VST 2 chunk form giving a negative
// chunk size, the client's private data after the plug-in's state giving a
// size that lies, and that data's tree nested or counted far beyond its size.
// Each is refused whole: the call returns, the instance keeps its parameters,
// its preset name and the host bypass, processes audio, and saves and
// restores a good state afterwards.
namespace
{
    using namespace CvClientPrivateData;

    constexpr auto manyLevels = 100000;
    constexpr auto billions = 0x7fffffff;

    // The start of a private-data tree holding the bypass switched on and
    // numProperties properties in all; the caller writes the others and the
    // child count.
    void writeTreeStart (juce::MemoryOutputStream& out, int numProperties)
    {
        out.writeString ("JUCEPrivateData");
        out.writeCompressedInt (numProperties);
        out.writeString ("Bypass");
        juce::var (true).writeToStream (out);
    }

    // As the current build saves it, with a tree of private data.
    juce::MemoryBlock savedWith (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& tree,
                                 std::optional<juce::uint64> claimedTreeSize = {})
    {
        return vst2Form (withPrivateData (pluginState, tree, claimedTreeSize));
    }

    juce::MemoryBlock treeNestedDeep()
    {
        return bytesOf (
            [] (auto& out)
            {
                writeTreeStart (out, 1);

                for (int level = 0; level < manyLevels; ++level)
                {
                    out.writeCompressedInt (1);
                    out.writeString ("t");
                    out.writeCompressedInt (0);
                }

                out.writeCompressedInt (0);
            });
    }

    // A property whose value is an array holding an array, and so on, each
    // with its size written as JUCE writes it.
    juce::MemoryBlock arraysNestedDeep()
    {
        auto compressedSize = [] (int value) { return value < 0x100 ? 2 : value < 0x10000 ? 3 : 4; };
        std::vector<int> varSizes { 1 }; // the innermost: an empty var

        for (int level = 0; level < manyLevels; ++level)
        {
            const auto numBytes = 1 + compressedSize (1) + varSizes.back();
            varSizes.push_back (compressedSize (numBytes) + numBytes);
        }

        return bytesOf (
            [&] (auto& out)
            {
                writeTreeStart (out, 2);
                out.writeString ("List");

                for (auto level = (size_t) manyLevels; level > 0; --level)
                {
                    out.writeCompressedInt (1 + compressedSize (1) + varSizes[level - 1]);
                    out.writeByte (7); // array
                    out.writeCompressedInt (1);
                }

                out.writeCompressedInt (0);
                out.writeCompressedInt (0); // no children
            });
    }

    juce::MemoryBlock treeWithPropertyCount (int count)
    {
        return bytesOf (
            [&] (auto& out)
            {
                writeTreeStart (out, count);
                out.writeCompressedInt (0);
            });
    }

    juce::MemoryBlock treeWithChildCount (int count)
    {
        return bytesOf (
            [&] (auto& out)
            {
                writeTreeStart (out, 1);
                out.writeCompressedInt (count);
                out.writeString ("t");
                out.writeCompressedInt (0);
                out.writeCompressedInt (0);
            });
    }

    juce::MemoryBlock treeWithArrayLength (int length)
    {
        return bytesOf (
            [&] (auto& out)
            {
                writeTreeStart (out, 2);
                out.writeString ("List");
                out.writeCompressedInt (1 + 5);
                out.writeByte (7); // array
                out.writeCompressedInt (length);
                out.writeCompressedInt (0);
            });
    }

    struct CraftedState
    {
        const char* name; // test-name suffix
        // The component state, made around a sound state of the plug-in
        // (binary XML) that the instance does not hold.
        juce::MemoryBlock (*make) (const juce::MemoryBlock& pluginState);
    };

    // A preset file whose list names a chunk the plug-in refuses, then a
    // sound chunk over and over: the first entry is the file's state, and
    // the others are not loaded one after another.
    juce::MemoryBlock presetFileListingChunksOften (const juce::MemoryBlock& pluginState)
    {
        const auto unreadable = vst2Form (juce::MemoryBlock ("not a state", 11));
        const auto sound = savedWith (pluginState, bytesOf (bypassTree (true)));
        const auto numEntries = 200000;
        const auto chunksAt = 48 + 8 + 20 * (juce::int64) numEntries;

        std::vector<std::pair<juce::int64, juce::int64>> entries (
            (size_t) numEntries, { chunksAt + (juce::int64) unreadable.getSize(), (juce::int64) sound.getSize() });
        entries.front() = { chunksAt, (juce::int64) unreadable.getSize() };
        return presetFileForm (48, entries, bytesOf ([&] (auto& out) { out << unreadable << sound; }));
    }

    juce::MemoryBlock presetFileChunkSizeNegative (const juce::MemoryBlock& pluginState)
    {
        const auto chunk = vst2Form (8, "CcnK", 160, (juce::int32) 0x80000000,
                                     withPrivateData (pluginState, bytesOf (bypassTree (true))));
        return presetFileForm (48, { { 48 + 8 + 20, (juce::int64) chunk.getSize() } }, chunk);
    }

    // clang-format off
    const std::vector<CraftedState> craftedStates {
        // The VST 2 chunk form.
        { "ChunkSizeNegative",             [] (auto& s) { return vst2Form (8, "CcnK", 160, (juce::int32) 0x80000000, withPrivateData (s, bytesOf (bypassTree (true)))); } },
        { "BankAloneChunkSizeNegative",    [] (auto& s) { return vst2Form (-1, "CcnK", 160, (juce::int32) 0x80000000, withPrivateData (s, bytesOf (bypassTree (true)))); } },
        { "PresetFileChunkSizeNegative",   [] (auto& s) { return presetFileChunkSizeNegative (s); } },
        { "PresetFileListsChunksOften",    [] (auto& s) { return presetFileListingChunksOften (s); } },
        { "HeaderPastTheEndOverSoundTail", [] (auto& s) { return vst2Form (0x7ffffff0, "CcnK", 160, 0, withPrivateData (s, bytesOf (bypassTree (true)))); } },
        // The size of the client's private data.
        { "TailSizeBeyondTheState",        [] (auto& s) { return savedWith (s, bytesOf (bypassTree (true)), 0x7fffffff); } },
        { "TailSizeAllOnes",               [] (auto& s) { return savedWith (s, bytesOf (bypassTree (true)), ~(juce::uint64) 0); } },
        // The private data's tree.
        { "TreeNestedDeep",                [] (auto& s) { return savedWith (s, treeNestedDeep()); } },
        { "ArraysNestedDeep",              [] (auto& s) { return savedWith (s, arraysNestedDeep()); } },
        { "PropertyCountInBillions",       [] (auto& s) { return savedWith (s, treeWithPropertyCount (billions)); } },
        { "ChildCountOfABillion",          [] (auto& s) { return savedWith (s, treeWithChildCount (1 << 30)); } },
        { "ArrayLengthInBillions",         [] (auto& s) { return savedWith (s, treeWithArrayLength (billions)); } },
    };
    // clang-format on

    // Ends the test process when a call has not returned within a generous
    // bound: a state that sends the client round a loop billions of times
    // would otherwise hold the whole run until the test driver gives up.
    class ReturnsWithin
    {
    public:
        ReturnsWithin (int seconds, std::string what)
            : watcher (
                [this, seconds, what]
                {
                    std::unique_lock<std::mutex> lock (mutex);

                    if (! returned.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
                    {
                        std::fprintf (stderr, "%s did not return within %d s\n", what.c_str(), seconds);
                        std::fflush (stderr);
                        std::_Exit (EXIT_FAILURE);
                    }
                })
        {
        }

        ~ReturnsWithin()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                done = true;
            }

            returned.notify_one();
            watcher.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable returned;
        bool done = false;
        std::thread watcher; // last: it reads the members above
    };

    void PrintTo (const CraftedState& crafted, std::ostream* out)
    {
        *out << crafted.name;
    }

    using CraftedCase = std::tuple<CvHostTestProduct, CraftedState>;

    class CraftedHostStateTest : public testing::TestWithParam<CraftedCase>
    {
    };
}

TEST_P (CraftedHostStateTest, IsRefusedWholeAndTheInstanceKeepsWorking)
{
    const auto& [product, crafted] = GetParam();
    auto plugin = loadPreparedHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);

    // A sound state of other values and another preset name, for the
    // crafted state to carry: none of it may arrive.
    setRandomValues (*plugin, 7);
    auto other = plugin->getProductStateXml();
    ASSERT_NE (other, nullptr);
    other->setAttribute ("presetName", "Crafted");
    juce::MemoryBlock pluginState;
    juce::AudioProcessor::copyXmlToBinary (*other, pluginState);

    setRandomValues (*plugin, 8);
    run (*plugin);
    const auto original = plugin->getState();
    const auto originalValues = getValues (*plugin);
    const auto componentState = crafted.make (pluginState);

    {
        const ReturnsWithin bound (60, std::string ("setState with ") + crafted.name);
        plugin->setComponentState (componentState);
    }

    CvHostedPlugin::pumpMessages (20);
    run (*plugin);
    expectSameValues (*plugin, originalValues, crafted.name);
    const auto after = plugin->getState();
    EXPECT_TRUE (after == original) << describeDifference (original, after);

    // A sound state still loads, saves, and restores.
    plugin->setComponentState (savedWith (pluginState, bytesOf (bypassTree (false))));
    CvHostedPlugin::pumpMessages (20);
    run (*plugin);
    const auto loaded = plugin->getProductStateXml();
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getStringAttribute ("presetName"), "Crafted");
    EXPECT_TRUE (loaded->isEquivalentTo (other.get(), false)) << loaded->toString();

    const auto saved = plugin->getState();
    setRandomValues (*plugin, 9);
    plugin->setState (saved);
    CvHostedPlugin::pumpMessages (20);
    const auto restored = plugin->getState();
    EXPECT_TRUE (restored == saved) << describeDifference (saved, restored);
}

INSTANTIATE_TEST_SUITE_P (
    Products, CraftedHostStateTest,
    testing::Combine (testing::ValuesIn (getHostTestProducts()), testing::ValuesIn (craftedStates)),
    [] (const testing::TestParamInfo<CraftedCase>& paramInfo)
    { return std::string (std::get<0> (paramInfo.param).label) + "_" + std::get<1> (paramInfo.param).name; });
