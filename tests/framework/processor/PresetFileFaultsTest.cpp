/*
 * Puts preset loading and saving through their failures and checks that neither the product nor
 * the disk is altered beyond what is allowed. Each test works in a PresetFolder of its own, which
 * is deleted when the test ends. The load test compares the state written by stateText before and
 * after; the save tests look at the returned result and at what lies in the folder.
 */
#include "TestProduct.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
    struct PresetFolder
    {
        // The random name keeps this folder apart from those of other tests or runs under the same
        // home.
        PresetFolder()
            : root (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                        .getChildFile ("preset-faults-"
                                       + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())))
        {
            root.createDirectory();
        }

        ~PresetFolder()
        {
            // Write permission comes back first, for the whole tree, because entries can't be
            // deleted from a read-only folder such as the one the last test leaves.
            root.setReadOnly (false, true);
            root.deleteRecursively();
        }

        juce::File root;
    };

    // Writes the product's state as text for comparison. The preset name is taken out since a
    // failed load changes it, which would make every comparison fail.
    juce::String stateText (TestProduct& product)
    {
        juce::XmlElement state ("TESTSETTINGS");
        product.writeStateXml (state);
        state.removeAttribute ("presetName");
        return state.toString();
    }
} // namespace

// A preset that cannot be used names the preset "Error Loading Preset" and
// leaves every parameter, every lock and the modulation rack as they were,
// also once the message thread has had its turn.
TEST (PresetFileFaults, FailedLoadChangesNothingButTheName)
{
    PresetFolder folder;
    // Well-formed XML under a root tag other than TESTSETTINGS, so the parser accepts it and the
    // rejection has to come from the tag.
    const auto foreign = folder.root.getChildFile ("Foreign.cvp");
    foreign.replaceWithText ("<?xml version=\"1.0\"?>\n<PENDRELSETTINGS presetName=\"P\" DryWet=\"0.9\">"
                             "<modulation/></PENDRELSETTINGS>");
    const auto truncated = folder.root.getChildFile ("Truncated.cvp");
    truncated.replaceWithText ("<?xml version=\"1.0\"?>\n<TESTSETTINGS presetName=\"T\" DryWet=\"0.9\"><modu");
    const auto empty = folder.root.getChildFile ("Empty.cvp");
    empty.create();

    // The last two are a path where no file was created and the folder itself.
    const juce::File failures[] = { foreign, truncated, empty, folder.root.getChildFile ("Gone.cvp"), folder.root };

    for (const auto& file : failures)
    {
        TestProduct product;
        // Parameter, lock and modulator are set before the load, so that a reset to defaults can
        // show up as well as values taken from the file.
        product.getCvParameter (TestProduct::levelIndex)->setValueFromUI (0.7f);
        product.setParameterLocked (TestProduct::mixIndex, true);
        ModulationManager::of (product)->addModulator();
        const int slots = ModulationManager::of (product)->getNumSlots();
        const auto before = stateText (product);

        EXPECT_FALSE (product.loadPresetFile (file)) << file.getFileName();
        // Gives changes posted to the message thread 30 ms to arrive; comparing straight away
        // would miss them.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        EXPECT_EQ (product.getPresetName(), "Error Loading Preset") << file.getFileName();
        EXPECT_EQ (stateText (product), before) << file.getFileName();
        EXPECT_TRUE (product.isParameterLocked (TestProduct::mixIndex)) << file.getFileName();
        EXPECT_FALSE (product.isParameterLocked (TestProduct::levelIndex)) << file.getFileName();
        EXPECT_EQ (ModulationManager::of (product)->getNumSlots(), slots) << file.getFileName();
    }
}

TEST (PresetFileFaults, SaveReportsEveryFailedWriteAndKeepsTheOldFile)
{
    PresetFolder folder;
    TestProduct product;
    product.setPresetName ("New");

    const auto existing = folder.root.getChildFile ("Existing.cvp");
    // A save that works comes first, so the refusals below can't be explained by saving failing
    // everywhere.
    ASSERT_TRUE (existing.replaceWithText ("old preset"));
    EXPECT_TRUE (product.savePresetFile (existing)) << "replacing a writable preset works";
    EXPECT_TRUE (existing.loadFileAsString().contains ("presetName=\"New\""));

    const auto aFolder = folder.root.getChildFile ("Folder.cvp");
    aFolder.createDirectory();

    // In turn: a parent folder that doesn't exist, a folder occupying the target's path, and an
    // empty path.
    const juce::File failures[] = { folder.root.getChildFile ("missing/folder/X.cvp"), aFolder, juce::File() };

    for (const auto& file : failures)
        EXPECT_FALSE (product.savePresetFile (file)) << file.getFullPathName();

    EXPECT_TRUE (aFolder.isDirectory());
    EXPECT_FALSE (folder.root.getChildFile ("missing").exists()) << "no folder is made on the way";
    // The one file is Existing.cvp; folders aren't counted.
    EXPECT_EQ (folder.root.findChildFiles (juce::File::findFiles, false).size(), 1)
        << "no temporary file is left behind";
}

TEST (PresetFileFaults, SaveLeavesAReadOnlyPresetAlone)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the super-user";

    PresetFolder folder;
    TestProduct product;
    const auto locked = folder.root.getChildFile ("Locked.cvp");
    ASSERT_TRUE (locked.replaceWithText ("keep me"));
    ASSERT_TRUE (locked.setReadOnly (true));

    // The folder is still writable here, so replacing the file by a rename would succeed on Linux.
    // The save has to respect the file's own permission.
    EXPECT_FALSE (product.savePresetFile (locked));
    EXPECT_EQ (locked.loadFileAsString(), "keep me");

    const auto lockedFolder = folder.root.getChildFile ("Closed");
    lockedFolder.createDirectory();
    // The opposite case: the target doesn't exist yet, and it is the folder that takes no new
    // entries.
    ASSERT_TRUE (lockedFolder.setReadOnly (true));
    EXPECT_FALSE (product.savePresetFile (lockedFolder.getChildFile ("New.cvp")));
}
