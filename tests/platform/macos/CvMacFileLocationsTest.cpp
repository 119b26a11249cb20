/*
 * Checks the macOS preset and manual paths, first as plain strings and then against real files.
 * The path test compares names only and touches no disk. The other two build a throwaway Library
 * and Applications tree through a fixture, so the folder and file checks run on real entries
 * without reading the installed presets or manuals.
 */
#include "framework/editor/CvPresetList.h"
#include "platform/macos/CvMacFileLocations.h"

#include <gtest/gtest.h>

namespace
{
    struct FakeSystem
    {
        // The random hex suffix gives each instance its own root, so tests running side by side
        // don't see or delete each other's files.
        FakeSystem()
            : root (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                        .getChildFile ("mac-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())))
        {
            root.createDirectory();
        }

        // Takes everything the test created with it, so files and folders made under the root need
        // no cleanup of their own, even after a failed ASSERT.
        ~FakeSystem() { root.deleteRecursively(); }

        juce::File library() const { return root.getChildFile ("Users/someone/Library"); }
        juce::File applications() const { return root.getChildFile ("Applications"); }

        juce::File root;
    };
} // namespace

TEST (MacFileLocations, PathsFollowTheDisplayName)
{
    const juce::File library ("/Users/someone/Library");
    EXPECT_EQ (CvMacFileLocations::userPresetFolder (library, "Corvane Kestrum").getFullPathName(),
               "/Users/someone/Library/Audio/Presets/Corvane Kestrum");
    EXPECT_EQ (CvMacFileLocations::factoryPresetFolder (library, "Corvane Pendrel").getFullPathName(),
               "/Users/someone/Library/Audio/Presets/Halvoran/Corvane Pendrel");
    EXPECT_EQ (CvMacFileLocations::manualFile (juce::File ("/Applications"), "Corvane Kestrum").getFullPathName(),
               "/Applications/Halvoran/Corvane Kestrum/Corvane Kestrum Manual.pdf");
}

TEST (MacFileLocations, OnlyAManualThatIsNotAFolderOpens)
{
    FakeSystem system;
    const auto manual = CvMacFileLocations::manualFile (system.applications(), "Corvane Pendrel");

    EXPECT_FALSE (CvMacFileLocations::canOpenManual (manual)) << "missing";
    EXPECT_FALSE (CvMacFileLocations::canOpenManual (juce::File())) << "empty path";

    // Also creates the missing parent folders, which stay behind when the folder itself is deleted
    // below.
    ASSERT_TRUE (manual.createDirectory());
    EXPECT_FALSE (CvMacFileLocations::canOpenManual (manual)) << "a folder named like the manual";

    // The folder has to go first, because a file can't be written at a path that a directory
    // occupies.
    ASSERT_TRUE (manual.deleteRecursively());
    ASSERT_TRUE (manual.replaceWithText ("%PDF-1.4"));
    EXPECT_TRUE (CvMacFileLocations::canOpenManual (manual));
}

// The macOS list refresh: the user folder appears under the Library on the
// first refresh; factory presets show once installed under "Halvoran".
TEST (MacFileLocations, PresetRefreshCreatesTheUserFolderAndFindsFactoryPresetsUnderTheDistributor)
{
    FakeSystem system;
    const CvPresetFolders folders { CvMacFileLocations::userPresetFolder (system.library(), "Corvane Kestrum"),
                                    CvMacFileLocations::factoryPresetFolder (system.library(), "Corvane Kestrum") };

    CvPresetLocations::createUserFolderIfMissing (folders.user);
    CvPresetList list;
    list.rebuild (folders);
    EXPECT_TRUE (folders.user.isDirectory());
    EXPECT_FALSE (folders.factory.exists()) << "the factory folder is never created";
    EXPECT_EQ (list.size(), 0);

    // Creating the file makes its missing parent folders too, so the factory folder first exists
    // from here on, as it would after an install.
    folders.factory.getChildFile ("Glue.cvp").create();
    folders.user.getChildFile ("Mine.cvp").create();
    list.rebuild (folders);
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list.getFiles()[0].getFileName(), "Glue.cvp");
    EXPECT_EQ (list.getFactoryMenu().children.size(), 1u);
    EXPECT_EQ (list.getUserMenu().children.size(), 1u) << "the factory folder is not listed among the user's";
}
