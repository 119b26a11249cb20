/*
 * Checks how a plug-in's parameters, preset name and modulation rack are saved as XML, host state
 * blocks and preset files, and what a load does with valid, damaged, foreign or oversized input.
 * The usual path sets values through setValueFromUI, saves, loads into the same or another
 * product, then compares single values or whole saved states. A load can leave rack work for the
 * message thread, so tests that compare saved states afterwards run pumpMessages first, unless the
 * moment before it is what they check. Other tests cover randomising, locking, the host's
 * parameter list and wrapper types.
 */
#include "TestProduct.h"
#include "framework/processor/CvOutsideXml.h"
#include "tests/modulation/ModulationTestProduct.h"
#include "tests/support/CvStateTexts.h"

#include <gtest/gtest.h>

namespace
{
    // Runs the message loop briefly so posted state messages are delivered.
    void pumpMessages()
    {
        // Blocks the calling thread for about 20 ms while it dispatches, so it has to be called
        // from the message thread, here the thread that runs the tests.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // A folder of its own for each test: ctest runs tests side by side, and
    // each deletes its folder at the end.
    juce::File scratchFolder()
    {
        // The random 64-bit suffix is what keeps the folders of parallel processes apart; a fixed
        // name would let one test delete another's files.
        auto folder =
            juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("corvane-state-tests-" + juce::String::toHexString (juce::Random().nextInt64()));
        folder.createDirectory();
        return folder;
    }
} // namespace

// Each numeric parameter is saved twice, as its 0..1 value and, with "Scaled" appended to the
// attribute name, as the number its conversion gives. The first attributes are checked by index
// because their order is part of the format.
TEST (State, WritesAttributesInOrderWithStateNumbers)
{
    TestProduct product;
    product.getCvParameter (TestProduct::mixIndex)->setValueFromUI (0.1f);
    // With three items the normalised value is index / 2, so 0.5 is item 1, "Offset".
    product.getCvParameter (TestProduct::modeIndex)->setValueFromUI (0.5f);

    juce::XmlElement state ("TESTSETTINGS");
    product.writeStateXml (state);

    EXPECT_EQ (state.getAttributeName (0), "pluginVersion");
    EXPECT_EQ (state.getAttributeValue (0), "1.0.0");
    EXPECT_EQ (state.getAttributeName (1), "presetName");
    EXPECT_EQ (state.getAttributeValue (1), "Default");
    EXPECT_EQ (state.getAttributeName (2), "DryWet");
    // The float 0.1f widened to double is 0.100000001490116..., written here with 20 decimals. A
    // shorter text could read back as a different float and break byte-for-byte round trips. The
    // scaled value is the same because "Mix" converts with a pass-through function.
    EXPECT_EQ (state.getAttributeValue (2), "0.10000000149011611938");
    EXPECT_EQ (state.getAttributeName (3), "DryWetScaled");
    EXPECT_EQ (state.getAttributeValue (3), "0.10000000149011611938");
    EXPECT_EQ (state.getStringAttribute ("Mode"), "Offset") << "combo boxes are written as their item's name";
    EXPECT_FALSE (state.hasAttribute ("ModeScaled"));
    // Level is untouched, so this is its starting value 0.25, and its conversion multiplies by 100
    // to give 25.
    EXPECT_EQ (state.getStringAttribute ("Level"), "0.25");
    EXPECT_EQ (state.getStringAttribute ("LevelScaled"), "25");
    // The sixteenth and last modulation slot is written too, even at zero.
    EXPECT_EQ (state.getStringAttribute ("ModControl16"), "0");
    ASSERT_NE (state.getChildByName ("modulation"), nullptr);
}

// A combo box is read from an item name or from a number that is a normalised value, not an item
// index: "1" gives 1.0, the third item. Numbers outside 0..1 and unknown names give the first
// item.
TEST (State, ReadsComboBoxTexts)
{
    struct Case
    {
        const char* text;
        // False leaves the attribute out altogether, which is a different case from an empty text.
        // The expected 0.0 shows that a missing combo box attribute selects the first item and
        // does not keep the current one.
        bool present;
        float expectedNormalised;
    };

    const Case cases[] = {
        { "0.5", true, 0.5f }, { "Independent", true, 1.0f }, { "2", true, 0.0f },      { "Nothing", true, 0.0f },
        { "", false, 0.0f },   { "-3", true, 0.0f },          { "Offset", true, 0.5f }, { "1", true, 1.0f },
    };

    for (const auto& c : cases)
    {
        TestProduct product;
        // Starting from the middle item makes a fall back to 0.0 visible; from the default of 0.0
        // it would look the same as a value left alone.
        product.getCvParameter (TestProduct::modeIndex)->setValueFromUI (0.5f);
        juce::XmlElement state ("TESTSETTINGS");
        if (c.present)
            state.setAttribute ("Mode", c.text);
        product.readStateXml (state);
        EXPECT_EQ (product.getCvParameter (TestProduct::modeIndex)->getValue(), c.expectedNormalised)
            << "text '" << c.text << "'";
    }
}

// Finite numbers are clamped to 0..1, so 7 becomes 1 and -0.5 becomes 0. Exactly -1 is the
// exception: it leaves the parameter at its current value, as do "nan" and "1e999", which
// overflows a double.
TEST (State, ReadsNumbersSafely)
{
    struct Case
    {
        const char* text;
        float expected;
    };

    // The mix starts at 0.5; hostile values never leave 0..1.
    const Case cases[] = {
        { "0.25", 0.25f }, { "-1", 0.5f },    { "7", 1.0f }, { "-0.5", 0.0f },
        { "nan", 0.5f },   { "1e999", 0.5f }, { "0", 0.0f },
    };

    for (const auto& c : cases)
    {
        TestProduct product;
        juce::XmlElement state ("TESTSETTINGS");
        state.setAttribute ("DryWet", c.text);
        product.readStateXml (state);
        EXPECT_EQ (product.getCvParameter (TestProduct::mixIndex)->getValue(), c.expected) << "text '" << c.text << "'";
    }
}

// Covers three outcomes of one load: a locked parameter ignores its attribute, a numeric parameter
// without an attribute keeps its value, and the rest is applied.
TEST (State, LockedParametersAndMissingAttributesKeepTheirValues)
{
    TestProduct product;
    product.getCvParameter (TestProduct::mixIndex)->setValueFromUI (0.75f);
    // 0.6 differs from Level's starting value of 0.25, so a reset to the default would be noticed
    // as well as a wrong read.
    product.getCvParameter (TestProduct::levelIndex)->setValueFromUI (0.6f);
    product.setParameterLocked (TestProduct::mixIndex, true);

    juce::XmlElement state ("TESTSETTINGS");
    state.setAttribute ("DryWet", 0.1);
    state.setAttribute ("Mode", "Offset");
    product.readStateXml (state);

    EXPECT_EQ (product.getCvParameter (TestProduct::mixIndex)->getValue(), 0.75f) << "locked";
    EXPECT_EQ (product.getCvParameter (TestProduct::levelIndex)->getValue(), 0.6f) << "absent";
    EXPECT_EQ (product.getCvParameter (TestProduct::modeIndex)->getValue(), 0.5f) << "applied";
    // The name was "Default" before the load, so an absent presetName clears it, unlike an absent
    // numeric parameter.
    EXPECT_EQ (product.getPresetName(), "") << "a state without a preset name names no preset";
    EXPECT_TRUE (product.anyParameterLocked());
}

// Saves one product, loads the block into a fresh one and saves that. Equal bytes mean that
// whatever the format holds survives the trip, including attribute order and number formatting.
TEST (State, HostStateRoundTripsByteForByte)
{
    TestProduct first;
    first.getCvParameter (TestProduct::mixIndex)->setValueFromUI (0.3f);
    first.getCvParameter (TestProduct::modeIndex)->setValueFromUI (1.0f);
    // This parameter is not automatable and so unknown to the host's list; setting it away from
    // its default makes the comparison cover it as well.
    first.getCvParameter (TestProduct::hiddenIndex)->setValueFromUI (1.0f);
    first.setPresetName ("Dark Room");

    juce::MemoryBlock saved;
    first.getStateInformation (saved);

    TestProduct second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    // The load has to be finished on the message thread before the second save, so that the rack
    // compared is the rebuilt one.
    pumpMessages();

    juce::MemoryBlock again;
    second.getStateInformation (again);
    EXPECT_EQ (saved, again);
    EXPECT_EQ (second.getPresetName(), "Dark Room");
}

// Three kinds of unusable input are loaded in a row, and a single comparison at the end shows that
// none of them left a trace.
TEST (State, GarbageAndForeignStatesChangeNothing)
{
    TestProduct product;
    product.getCvParameter (TestProduct::mixIndex)->setValueFromUI (0.3f);
    juce::MemoryBlock before;
    product.getStateInformation (before);

    const char garbage[] = "not a plug-in state at all";
    // The size includes the terminating zero, so the block is 27 bytes of text without a valid
    // state header.
    product.setStateInformation (garbage, sizeof (garbage));
    product.setStateInformation (nullptr, 0);

    juce::MemoryBlock foreign;
    // This block is well formed and its attribute names match real ones, so only the root tag,
    // which is not "TESTSETTINGS", can make the product reject it.
    juce::XmlElement other ("PENDRELSETTINGS");
    other.setAttribute ("DryWet", 0.9);
    other.setAttribute ("presetName", "Other");
    juce::AudioProcessor::copyXmlToBinary (other, foreign);
    product.setStateInformation (foreign.getData(), (int) foreign.getSize());
    pumpMessages();

    juce::MemoryBlock after;
    product.getStateInformation (after);
    EXPECT_EQ (before, after);
}

// Each refused text is tried as a host state and as a preset file. The two differ in one respect:
// a refused host state leaves the preset name alone, while a refused preset replaces it with an
// error text.
TEST (State, StatesTheReaderRefusesChangeNothing)
{
    // A product with a rack: an LFO cabled to "Mix".
    ModulationTestProduct product;
    auto& manager = *ModulationManager::of (product);
    rack::setType (manager, 0, ModulatorTypes::sine);
    rack::cable (manager, rack::outputPin (manager, 0, 0),
                 product.getCvParameter (ModulationTestProduct::mixIndex)->getInputPin());
    // 0.8 is neither Level's loaded value of 0.1 nor likely to arise by accident, so a partial
    // load shows.
    product.getCvParameter (ModulationTestProduct::levelIndex)->setValueFromUI (0.8f);
    product.setPresetName ("Kept");

    juce::MemoryBlock before;
    product.getStateInformation (before);

    const auto folder = scratchFolder();
    const auto presetFile = folder.getChildFile ("Nested.cvp");

    // Each text would also set the preset name and "Level", and its
    // "modulation" child would empty the rack.
    auto stateText = [] (const juce::String& inside)
    {
        // The wrapper adds two levels, the root and "modulation". Nesting maxNestingDepth - 1
        // elements inside therefore reaches one level beyond the limit, and maxNestingDepth - 2
        // lands exactly on it.
        return "<MODTESTSETTINGS presetName=\"Loaded\" Level=\"0.1\"><modulation>" + inside
               + "</modulation></MODTESTSETTINGS>";
    };

    struct Row
    {
        const char* what;
        juce::String text;
    };

    const Row rows[] = {
        { "30,000 levels (210 KB)", stateText (CvStateTexts::nestedElements (30000)) },
        { "one level beyond the limit", stateText (CvStateTexts::nestedElements (CvOutsideXml::maxNestingDepth - 1)) },
        { "an instruction before text, on which the parser loops", stateText ("<?x?>text") },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);

        // The text is packed into a block as it stands. Going through an XmlElement would need the
        // very parse that these rows expect to be refused.
        const auto hostState = CvOutsideXml::binaryOfText (row.text);
        product.setStateInformation (hostState.getData(), (int) hostState.getSize());
        pumpMessages();

        juce::MemoryBlock after;
        product.getStateInformation (after);
        EXPECT_TRUE (after == before) << "a host state that cannot be read changes nothing";

        ASSERT_TRUE (presetFile.replaceWithText (row.text));
        product.loadPresetFile (presetFile);
        pumpMessages();
        EXPECT_EQ (product.getPresetName(), "Error Loading Preset");
        EXPECT_EQ (product.getCvParameter (ModulationTestProduct::levelIndex)->getValue(), 0.8f);
        // The one cable from the LFO to "Mix" is still there, so the empty "modulation" child was
        // not applied either.
        EXPECT_EQ (manager.getNumCables(), 1);

        // Putting the name back removes the one permitted difference, so that the whole state can
        // be compared, and it prepares the next row, which starts from the same "before".
        product.setPresetName ("Kept");
        product.getStateInformation (after);
        EXPECT_TRUE (after == before) << "a preset that cannot be read changes nothing but the preset name";
    }

    // At the limit a state is read as any other.
    const auto atTheLimit = stateText (CvStateTexts::nestedElements (CvOutsideXml::maxNestingDepth - 2));
    ASSERT_TRUE (presetFile.replaceWithText (atTheLimit));
    product.loadPresetFile (presetFile);
    pumpMessages();
    EXPECT_EQ (product.getPresetName(), "Loaded");
    EXPECT_EQ (product.getCvParameter (ModulationTestProduct::levelIndex)->getValue(), 0.1f);

    folder.deleteRecursively();
}

// Loads text at several depths, around and inside "modulation", and saves once before and once
// after the rack is rebuilt.
TEST (State, TextInALoadedStateIsNotSavedAgain)
{
    // A host may save again before the message thread has rebuilt the rack
    // of a state it just loaded. JUCE's one-line writer, which the host
    // state uses, fails on an element with long attributes after text.
    TestProduct product;
    const auto blob = CvOutsideXml::binaryOfText (
        "<TESTSETTINGS presetName=\"Texts\">text<modulation>text<mods first=\"a value long enough to wrap\" "
        "second=\"another value long enough to wrap\" third=\"3\"/>more text</modulation></TESTSETTINGS>");
    product.setStateInformation (blob.getData(), (int) blob.getSize());

    // The first pass saves while the rebuild is still pending, the second after the message loop
    // has run. The order matters, as pumping cannot be undone for the same product.
    for (const auto pumped : { false, true })
    {
        if (pumped)
            pumpMessages();

        juce::MemoryBlock saved;
        product.getStateInformation (saved);
        const auto state = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        // A block that the writer had spoilt would not parse, and this would be null.
        ASSERT_NE (state, nullptr) << (pumped ? "rebuilt" : "before the rebuild");
        EXPECT_EQ (state->getStringAttribute ("presetName"), "Texts");
        ASSERT_NE (state->getChildByName ("modulation"), nullptr);
        // getAllSubText gathers the text of nested elements too, so an empty result covers
        // everything below "modulation".
        EXPECT_EQ (state->getChildByName ("modulation")->getAllSubText(), "")
            << (pumped ? "rebuilt" : "before the rebuild");
    }

    // Rebuilt, the rack is saved as it is now.
    auto& manager = *ModulationManager::of (product);
    // Changing the rack after the load tells the live rack from the loaded XML: the loaded "mods"
    // had no children, so the count can match only if the save walks the current slots.
    manager.addModulator();
    juce::MemoryBlock saved;
    product.getStateInformation (saved);
    const auto state = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getChildByName ("modulation")->getChildByName ("mods")->getNumChildElements(),
               manager.getNumSlots());
}

TEST (State, TheLastOfTwoLoadsInARowWins)
{
    // A state, a preset or "Reset to Defaults" right after a state, before
    // the message loop has rebuilt that state's rack: once the loop has run,
    // parameters, rack and what is saved are what the two give with the loop
    // running between them. The first rack links its AMP knob to slot 1,
    // whose rebuild hands the slot the knob's value. (It leaves the panel
    // hidden and unmuted: a reset keeps both as the panel has them, and a
    // rack it replaces before its rebuild never reached the panel.)
    const auto folder = scratchFolder();
    // The slider's automationIndex of 0 is the link to the first modulation slot, and both it and
    // ModControl1 stand at 0.5.
    const juce::String first =
        "<TESTSETTINGS presetName=\"First\" DryWet=\"0.3\" Level=\"0.7\" ModControl1=\"0.5\">"
        "<modulation><mods><mod_0 type=\"sine\"><outputs><out_0 scale=\"1\"/></outputs>"
        "<sliders><slider name=\"AMP\" value=\"0.5\" automationIndex=\"0\"/></sliders></mod_0></mods></modulation>"
        "</TESTSETTINGS>";
    // Differs from the first state in name, mix, slot value, mute and number of modulators, so a
    // late rebuild of the first rack would show in the saved text.
    const juce::String second = "<TESTSETTINGS presetName=\"Second\" DryWet=\"0.6\" ModControl1=\"0.2\">"
                                "<modulation mute=\"1\"><mods><mod_0 type=\"saw\"/><mod_1 type=\"square\"/></mods>"
                                "</modulation></TESTSETTINGS>";
    const juce::String secondWithoutRack = "<TESTSETTINGS presetName=\"Second\" DryWet=\"0.6\" ModControl1=\"0.2\"/>";
    const juce::String foreign = "<PENDRELSETTINGS presetName=\"Foreign\" ModControl1=\"0.9\"/>";

    enum class Way
    {
        hostState,
        presetFile,
        reset
    };

    // Loads one text in the chosen way; a reset ignores the text. The lambda has to return void
    // because ASSERT_TRUE expands to a plain return, which leaves only the lambda and not the
    // test.
    auto apply = [&folder] (TestProduct& product, Way way, const juce::String& text)
    {
        if (way == Way::hostState)
        {
            juce::MemoryBlock blob;
            // The parse result is dereferenced unchecked, which holds only as long as the texts
            // above are well-formed XML.
            juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), blob);
            product.setStateInformation (blob.getData(), (int) blob.getSize());
        }
        else if (way == Way::presetFile)
        {
            const auto file = folder.getChildFile ("Preset.cvp");
            ASSERT_TRUE (file.replaceWithText (text));
            product.loadPresetFile (file);
        }
        else
        {
            product.resetToDefaults();
        }
    };

    // Gives the whole state as one line of text, so that two products can be compared with a
    // single string comparison.
    auto saved = [] (TestProduct& product)
    {
        juce::XmlElement state ("TESTSETTINGS");
        product.writeStateXml (state);
        return state.toString (juce::XmlElement::TextFormat().singleLine());
    };

    struct Case
    {
        const char* name;
        Way firstWay, secondWay;
        juce::String secondText;
        // The first slot's value once the loop has run: 0.2 from the second text, 0 after a reset,
        // and 0.5 from the first text when the second is another product's and is ignored.
        float modControl1;
        bool rackOfTheSecond; // saved as it is at once, before the loop runs
    };

    const Case cases[] = {
        { "a state, then a preset", Way::hostState, Way::presetFile, second, 0.2f, false },
        { "a preset, then a state", Way::presetFile, Way::hostState, second, 0.2f, false },
        { "a preset, then a preset without a rack", Way::presetFile, Way::presetFile, secondWithoutRack, 0.2f, false },
        { "a state, then Reset to Defaults", Way::hostState, Way::reset, {}, 0.0f, true },
        { "a state, then another product's", Way::hostState, Way::hostState, foreign, 0.5f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // This product gets the two loads with the loop running in between and supplies the
        // expected state; the one below gets them back to back. No expected XML has to be written
        // by hand.
        TestProduct spaced;
        apply (spaced, c.firstWay, first);
        pumpMessages();
        apply (spaced, c.secondWay, c.secondText);
        pumpMessages();
        const auto expected = saved (spaced);

        TestProduct product;
        apply (product, c.firstWay, first);
        apply (product, c.secondWay, c.secondText);

        if (c.rackOfTheSecond)
        {
            // Only the reset is checked at this point, because its rack is in place at once, while
            // a loaded one still waits for the message loop.
            EXPECT_EQ (saved (product), expected) << "saved before the loop runs";
        }

        pumpMessages();
        // Checked apart from the saved text because a stale rebuild of the first rack would put
        // its knob value of 0.5 into the slot.
        EXPECT_EQ (product.getModulationParameter (0)->getValue(), c.modControl1);
        EXPECT_EQ (saved (product), expected);
    }

    folder.deleteRecursively();
}

// Follows a preset through a file into a second product, then tries four files that must fail and
// a save that cannot succeed.
TEST (Presets, RoundTripAndFailures)
{
    const auto folder = scratchFolder();
    const auto presetFile = folder.getChildFile ("Round Trip.cvp");

    TestProduct writer;
    writer.getCvParameter (TestProduct::levelIndex)->setValueFromUI (0.8f);
    writer.setPresetName ("Round Trip");
    ASSERT_TRUE (writer.savePresetFile (presetFile));
    EXPECT_TRUE (presetFile.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    TestProduct reader;
    reader.loadPresetFile (presetFile);
    EXPECT_EQ (reader.getPresetName(), "Round Trip");
    EXPECT_EQ (reader.getCvParameter (TestProduct::levelIndex)->getValue(), 0.8f);

    const auto foreign = folder.getChildFile ("Foreign.cvp");
    // Valid XML with a Level attribute, so a reader that skipped the root tag check would move
    // Level from 0.8 to 0.1.
    foreign.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PENDRELSETTINGS presetName=\"x\" Level=\"0.1\"/>");
    const auto notXml = folder.getChildFile ("Garbage.cvp");
    notXml.replaceWithText ("this is not xml <<<");

    // In order: another root tag, text that is not XML, a file that does not exist, and a folder
    // in place of a file.
    const juce::File failures[] = { foreign, notXml, folder.getChildFile ("Missing.cvp"), folder };

    for (const auto& file : failures)
    {
        // Without this the error name from the previous round would still be there and would
        // satisfy the check even if the load did nothing.
        reader.setPresetName ("Before");
        reader.loadPresetFile (file);
        EXPECT_EQ (reader.getPresetName(), "Error Loading Preset") << file.getFileName();
        EXPECT_EQ (reader.getCvParameter (TestProduct::levelIndex)->getValue(), 0.8f) << file.getFileName();
    }

    // Two levels of the path do not exist, so there is no folder to write the file into.
    EXPECT_FALSE (
        writer.savePresetFile (folder.getChildFile ("no-such-folder").getChildFile ("x").getChildFile ("y.cvp")))
        << "a failed write reports failure";
    folder.deleteRecursively();
}

// A reset returns Level to its starting value of 0.25 and the name to "Default", but passes over a
// locked parameter.
TEST (Presets, ResetAndRandomise)
{
    TestProduct product;
    product.getCvParameter (TestProduct::levelIndex)->setValueFromUI (0.9f);
    product.getCvParameter (TestProduct::mixIndex)->setValueFromUI (0.9f);
    product.setParameterLocked (TestProduct::mixIndex, true);
    product.setPresetName ("Something");

    product.resetToDefaults();
    EXPECT_EQ (product.getPresetName(), "Default");
    EXPECT_EQ (product.getCvParameter (TestProduct::levelIndex)->getValue(), 0.25f);
    EXPECT_EQ (product.getCvParameter (TestProduct::mixIndex)->getValue(), 0.9f) << "locked";
}

// Compares two products with the same seed, one of them with a lock, against a local copy of the
// generator.
TEST (Presets, RandomiseFollowsTheGeneratorAndSkipsLockedParameters)
{
    // Reference: state *= 2891336453; r = the float in [1, 2) with the top 23
    // bits of the state as mantissa, minus 1; value = min + (max - min) r.
    auto draws = [] (juce::uint32 state, int count)
    {
        std::vector<float> r;
        for (int i = 0; i < count; ++i)
        {
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From seed
            // 12345 the first state is 2370282525.
            state *= 2891336453u;
            // The shift leaves 23 bits, at most 8388607, which a float holds exactly; dividing by
            // 2^23 gives a number in [0, 1). The state 2370282525 becomes about 0.5519.
            r.push_back ((float) (state >> 9) / 8388608.0f);
        }
        return r;
    };

    TestProduct a, b;
    a.setRandomSeed (12345u);
    b.setRandomSeed (12345u);
    b.setParameterLocked (TestProduct::mixIndex, true);
    // Read before randomising, so that the check does not depend on what the default happens to
    // be.
    const float lockedMix = b.getCvParameter (TestProduct::mixIndex)->getValue();

    a.randomizeParameters();
    b.randomizeParameters();

    const auto r = draws (12345u, 3);
    // Numbers are drawn in parameter order. The mode is expected to hold the raw draw, not one
    // rounded to an item's value of 0, 0.5 or 1.
    EXPECT_FLOAT_EQ (a.getCvParameter (TestProduct::mixIndex)->getValue(), r[0]);
    EXPECT_FLOAT_EQ (a.getCvParameter (TestProduct::modeIndex)->getValue(), r[1]);
    EXPECT_EQ (b.getCvParameter (TestProduct::mixIndex)->getValue(), lockedMix) << "locked";
    EXPECT_FLOAT_EQ (b.getCvParameter (TestProduct::modeIndex)->getValue(), r[0]) << "the lock consumed no number";
    EXPECT_EQ (a.getPresetName(), "Default");
}

// The sixteen modulation slots come directly after the product's own parameters: with 21 of those,
// slot 0 has index 21 and the total is 37.
TEST (Lifecycle, ModulationSlotsFollowTheProductParameters)
{
    TestProduct product (TestProduct::defaultBuses(), 21);
    EXPECT_EQ (product.getCvParameters().size(), 37u);
    EXPECT_EQ (product.getFirstModulationParameterIndex(), 21);
    ASSERT_NE (product.getModulationParameter (15), nullptr);
    // Slots are counted from 0 but named from 1. An index on either side of 0..15 gives a null
    // pointer, so callers have to check.
    EXPECT_EQ (product.getModulationParameter (15)->getName (1024), "Modulation Control 16");
    EXPECT_EQ (product.getModulationParameter (16), nullptr);
    EXPECT_EQ (product.getModulationParameter (-1), nullptr);
}

// The framework's list holds one parameter more than the host's. Positions in the two lists
// therefore differ after the hidden one, and an index from one must not be used in the other.
TEST (Lifecycle, NonAutomatableParametersStayAwayFromTheHost)
{
    TestProduct product;
    auto* hidden = product.getCvParameter (TestProduct::hiddenIndex);
    EXPECT_EQ (product.getParameters().size(), product.getCvParameters().size() - 1);
    EXPECT_FALSE (product.getParameters().contains (hidden));

    hidden->setValueFromUI (1.0f);
    product.getCvParameter (TestProduct::mixIndex)->setValueFromUI (0.2f);
    // Setting the hidden parameter does not reach parameterValueSet, while setting the mix does;
    // the second check proves that the recording works.
    EXPECT_FALSE (product.valueSetCalls.contains (hidden));
    EXPECT_TRUE (product.valueSetCalls.contains (product.getCvParameter (TestProduct::mixIndex)));
    EXPECT_EQ (product.getParameters()[0]->getName (1024), "Mix");
}

TEST (Lifecycle, WrapperTypeNames)
{
    using P = juce::AudioProcessor;
    const std::pair<P::WrapperType, const char*> cases[] = {
        { P::wrapperType_Undefined, "Undefined" },
        { P::wrapperType_VST, "VST" },
        { P::wrapperType_VST3, "VST3" },
        { P::wrapperType_AudioUnit, "Audio Unit" },
        { P::wrapperType_AudioUnitv3, "Audio Unit 3" },
        { P::wrapperType_AAX, "AAX" },
        { P::wrapperType_Standalone, "Standalone" },
        { P::wrapperType_Unity, "Unknown" },
    };

    for (const auto& [type, name] : cases)
    {
        // JUCE hands the type to the next processor constructed on this thread, so the call has to
        // come directly before the product.
        P::setTypeOfNextNewPlugin (type);
        TestProduct product;
        // Set back at once, so that processors created by later tests do not start with this type.
        P::setTypeOfNextNewPlugin (P::wrapperType_Undefined);
        EXPECT_EQ (product.getWrapperTypeName(), name);
        EXPECT_EQ (product.getIsAudioUnit(), type == P::wrapperType_AudioUnit) << name;
        EXPECT_EQ (product.getIsAAX(), type == P::wrapperType_AAX) << name;
    }
}

// Both products start with the same values and name, so a difference between the saved blocks can
// come only from their random draws.
TEST (Lifecycle, InstancesGetDifferentRandomSeeds)
{
    TestProduct a, b;
    a.randomizeParameters();
    b.randomizeParameters();

    juce::MemoryBlock sa, sb;
    a.getStateInformation (sa);
    b.getStateInformation (sb);
    EXPECT_NE (sa, sb);
}

// Neither prepareToPlay nor any audio block runs here, so the destructor has to cope with a
// product that was never prepared. Repeating it also covers state left behind by an earlier
// instance.
TEST (Lifecycle, CreatedAndDestroyedWithoutPreparing)
{
    for (int i = 0; i < 3; ++i)
    {
        auto product = std::make_unique<TestProduct>();
        EXPECT_EQ (product->getPresetName(), "Default");
    }
}

namespace
{
    // A state with a rack (an LFO cabled to "Mix") and set parameters, as
    // text whose preset name is the given text as it stands in the XML.
    juce::String rackStateWithName (const juce::String& writtenName)
    {
        ModulationTestProduct source;
        auto& manager = *ModulationManager::of (source);
        rack::setType (manager, 0, ModulatorTypes::sine);
        rack::cable (manager, rack::outputPin (manager, 0, 0),
                     source.getCvParameter (ModulationTestProduct::mixIndex)->getInputPin());
        source.getCvParameter (ModulationTestProduct::levelIndex)->setValueFromUI (0.8f);
        // The placeholder has no characters that XML escapes, so it appears unchanged in the text.
        // Setting the real name here would turn the "&" of a reference into "&amp;", and the
        // parser would never meet the reference itself.
        source.setPresetName ("@name@");

        juce::XmlElement state (source.getSettingsTag());
        source.writeStateXml (state);
        return state.toString().replace ("@name@", writtenName);
    }

    // The product's state, without its preset name.
    juce::String stateWithoutName (CvPluginProcessor& product)
    {
        juce::XmlElement state (product.getSettingsTag());
        product.writeStateXml (state);
        // The names differ from row to row by design; without them, one expected state serves all
        // rows.
        state.removeAttribute ("presetName");
        return state.toString();
    }
} // namespace

// A name as long as anyone likes, in whatever characters: a state keeps its
// first 256 characters, cut between characters, and loads everything else as
// usual, in time that grows with its length. Earlier builds wrote characters
// beyond ASCII as references, and the parser took the square of their number:
// a million of them took ten seconds, four million three and a half minutes.
TEST (State, LongNamesAreCutBetweenCharacters)
{
    const int limit = CvPluginProcessor::maxPresetNameLength;
    // U+00E9, two bytes in UTF-8 and "&#233;" as a reference. The next string is U+1F3B9, four
    // bytes and "&#127929;".
    const juce::String e (juce::CharPointer_UTF8 ("\xc3\xa9"));
    const juce::String keys (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9"));
    auto times = [] (const juce::String& s, int n) { return juce::String::repeatedString (s, n); };

    struct Row
    {
        const char* what;
        // The written name is the lead followed by count copies of the unit. In the rows across
        // the cut, the lead is 255 letters, so just one four-byte character fits and the result
        // has 256 characters but 259 bytes.
        juce::String lead, unit;
        int count;
        juce::String expected;
    };

    // clang-format off
    const Row rows[] = {
        { "references beyond ASCII, as earlier builds wrote them", {}, "&#233;", 1000000, times (e, limit) },
        { "characters beyond ASCII, as themselves", {}, e, 1000000, times (e, limit) },
        { "references to markup characters", {}, "&amp;&lt;&quot;", 400000, times ("&<\"", limit).substring (0, limit) },
        { "four-byte references across the cut", times ("x", limit - 1), "&#127929;", 100, times ("x", limit - 1) + keys },
        { "four-byte characters across the cut", times ("x", limit - 1), keys, 100, times ("x", limit - 1) + keys },
        { "a name as long as the limit", {}, "n", limit, times ("n", limit) },
        { "a short name", {}, "Short &amp; sweet", 1, "Short & sweet" },
    };
    // clang-format on

    ModulationTestProduct reference;
    // The reference goes through the same load as the rows, so that the comparison differs only in
    // the name and not in how the rack came about.
    reference.readStateXml (*juce::parseXML (rackStateWithName ("Reference")));
    pumpMessages();
    const auto expectedState = stateWithoutName (reference);

    const auto folder = scratchFolder();
    const auto presetFile = folder.getChildFile ("Long.cvp");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);

        // A host state as long as the row asks; a preset within the size of a preset file.
        const auto hostText = rackStateWithName (row.lead + times (row.unit, row.count));
        // At most 50,000 units keep the file small: the longest, at 15 bytes each, comes to
        // 750,000 bytes plus the rest of the state. The assertion below checks the limit, since a
        // larger file would test something else.
        const auto presetText = rackStateWithName (row.lead + times (row.unit, juce::jmin (row.count, 50000)));

        for (const bool fromHost : { true, false })
        {
            SCOPED_TRACE (fromHost ? "host state" : "preset file");
            ModulationTestProduct product;
            double seconds = 0.0;

            if (fromHost)
            {
                // Packing happens before the clock starts, so the time covers the load alone.
                const auto blob = CvOutsideXml::binaryOfText (hostText);
                const auto start = juce::Time::getMillisecondCounterHiRes();
                product.setStateInformation (blob.getData(), (int) blob.getSize());
                seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
            }
            else
            {
                ASSERT_TRUE (presetFile.replaceWithText (presetText));
                ASSERT_LE (presetFile.getSize(), CvOutsideXml::maxFileBytes);
                const auto start = juce::Time::getMillisecondCounterHiRes();
                EXPECT_TRUE (product.loadPresetFile (presetFile));
                seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
            }

            pumpMessages();
            EXPECT_LT (seconds, 30.0) << "the load finishes";
            EXPECT_EQ (product.getPresetName().length(), row.expected.length()) << "loaded in " << seconds << " s";
            EXPECT_TRUE (product.getPresetName() == row.expected);
            // A cut made by bytes could split a character and leave an invalid sequence at the
            // end.
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (product.getPresetName().toRawUTF8(),
                                                                (int) product.getPresetName().getNumBytesAsUTF8()));
            EXPECT_EQ (stateWithoutName (product), expectedState) << "the rest loads as usual";
        }
    }

    folder.deleteRecursively();
}

// Names are written with their characters as themselves, so that they read
// back in time that grows with their length, and the file stays UTF-8 XML
// that JUCE's own reader, as every earlier build used it, reads to the same
// element.
TEST (State, NamesAreWrittenAsTheirOwnCharacters)
{
    // Covers two-, three- and four-byte characters, markup that has to be escaped, control
    // characters and plain ASCII.
    const juce::String names[] = {
        juce::CharPointer_UTF8 ("\xc3\x84rger im B\xc3\xbcro"),
        juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"),
        juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9 Keys"),
        "Markup <&> \"quoted\" 'apos'",
        "Tab\tand\nline break",
        "Plain",
    };

    const auto folder = scratchFolder();
    const auto presetFile = folder.getChildFile ("Written.cvp");

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        TestProduct product;
        product.setPresetName (name);
        product.getCvParameter (TestProduct::levelIndex)->setValueFromUI (0.8f);

        // The element before it becomes text serves as the reference for both written forms.
        juce::XmlElement expected (product.getSettingsTag());
        product.writeStateXml (expected);

        juce::MemoryBlock hostState;
        product.getStateInformation (hostState);
        ASSERT_TRUE (product.savePresetFile (presetFile));
        juce::MemoryBlock fileBytes;
        ASSERT_TRUE (presetFile.loadFileAsData (fileBytes));

        const auto hostText = CvOutsideXml::textOfBinary (hostState.getData(), (int) hostState.getSize());
        const auto fileText = presetFile.loadFileAsString();

        struct Written
        {
            const char* what;
            // Points into hostState or fileBytes without owning them, so both blocks have to
            // outlive this array and stay unchanged while it is in use.
            const void* data;
            size_t size;
            juce::String text;
            std::unique_ptr<juce::XmlElement> readByJuce;
        };

        Written written[] = {
            { "host state", hostState.getData(), hostState.getSize(), hostText,
              juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()) },
            { "preset file", fileBytes.getData(), fileBytes.getSize(), fileText, juce::parseXML (fileText) },
        };

        for (const auto& w : written)
        {
            SCOPED_TRACE (w.what);
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (static_cast<const char*> (w.data), (int) w.size));
            ASSERT_NE (w.readByJuce, nullptr);
            // The false means that attribute order counts as well.
            EXPECT_TRUE (w.readByJuce->isEquivalentTo (&expected, false));
            EXPECT_EQ (w.readByJuce->getStringAttribute ("presetName"), name);

            // Nothing beyond ASCII stands as a reference.
            for (auto t = w.text.getCharPointer(); ! t.isEmpty();)
            {
                const auto c = t.getAndAdvance();

                // After "&#" the digits are read as a decimal number without moving on. "&#10;"
                // gives 10 and passes, whereas "&#233;" would give 233, above the ASCII range, and
                // fail.
                if (c == '&' && *t == '#')
                {
                    t.getAndAdvance();
                    EXPECT_LT (t.getIntValue32(), 0x80) << w.text;
                }
            }

            // An XML parser may turn a literal tab or line break in an attribute into a space, so
            // these two must be written as references to survive.
            if (name.contains ("\t"))
            {
                EXPECT_TRUE (w.text.contains ("Tab&#9;and&#10;line break")) << "values keep their tabs and breaks";
            }
        }

        TestProduct reader;
        ASSERT_TRUE (reader.loadPresetFile (presetFile));
        EXPECT_EQ (reader.getPresetName(), name);
        reader.setStateInformation (hostState.getData(), (int) hostState.getSize());
        EXPECT_EQ (reader.getPresetName(), name);
    }

    folder.deleteRecursively();
}
