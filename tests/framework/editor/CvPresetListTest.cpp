/*
 * Checks how two preset folders become menus, how their items are numbered, and how far the list
 * may grow. Each list test builds a real folder tree in a ScratchFolder, runs rebuild on it and
 * turns the resulting menu into lines of text that can be compared at once. Ids start at 1 and run
 * through the factory tree, then the user tree, so an id less one is an index into getFiles(). The
 * order inside a folder is whatever the file system gives, so expected lines are read from the
 * disk and not written out by hand.
 */
#include "framework/editor/CvPresetList.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace
{
    // A scratch folder below the test's own HOME, removed afterwards.
    struct ScratchFolder
    {
        // The random suffix gives each object a folder of its own, so leftovers of a broken run or
        // a second run under the same HOME are unlikely to mix with its files.
        ScratchFolder()
            : root (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                        .getChildFile ("preset-list-"
                                       + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())))
        {
            root.createDirectory();
        }

        ~ScratchFolder() { root.deleteRecursively(); }

        juce::File file (const juce::String& relativePath, const juce::String& text = "x") const
        {
            auto f = root.getChildFile (relativePath);
            // The parents have to exist first, since writing a file does not create missing
            // folders. This lets a caller name a nested path such as "user/Drums/X.cvp" in one
            // call.
            f.getParentDirectory().createDirectory();
            f.replaceWithText (text);
            return f;
        }

        juce::File root;
    };

    // "name" for an item, "name/" for a folder, with its lines indented.
    void describe (const CvPresetMenuEntry& folder, juce::StringArray& lines, const juce::String& indent = {})
    {
        // Walks depth first, so a folder's line comes directly before the lines of its content.
        // The passed entry itself gets no line, which is why the root menus do not show up in the
        // text.
        for (const auto& entry : folder.children)
        {
            if (entry.isFolder())
            {
                lines.add (indent + entry.text + "/");
                describe (entry, lines, indent + "  ");
            }
            else
            {
                lines.add (indent + entry.text + " #" + juce::String (entry.itemId));
            }
        }
    }

    // The names the file system lists in a folder, in its own order.
    juce::StringArray listedNames (const juce::File& folder)
    {
        juce::StringArray names;
        // One level only, as the caller does the descending. The flags do not ask for hidden files
        // to be skipped, so ".hidden.cvp" is in the reference as well.
        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        return names;
    }
} // namespace

TEST (PresetLocations, DesktopFoldersUseTheShortProductName)
{
    const auto folders =
        CvPresetLocations::desktopFolders (juce::File ("/roots/user"), juce::File ("/roots/common"), "Corvane Kestrum");
    EXPECT_EQ (folders.user.getFullPathName(), "/roots/user/Corvane/Kestrum/Presets");
    EXPECT_EQ (folders.factory.getFullPathName(), "/roots/common/Corvane/Kestrum/Presets");
    // The second word of a two-word name is the folder; a name of a single word is used as it is.
    EXPECT_EQ (CvPresetLocations::productFolderName ("Corvane Pendrel"), "Pendrel");
    EXPECT_EQ (CvPresetLocations::productFolderName ("Pendrel"), "Pendrel");
}

#if JUCE_LINUX
TEST (PresetLocations, LinuxRootsAreTheUsersConfigFolderAndOpt)
{
    const auto folders = CvPresetLocations::desktopFolders (
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
        juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory), "Corvane Pendrel");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (folders.user, home.getChildFile (".config/Corvane/Pendrel/Presets"));
    EXPECT_EQ (folders.factory, juce::File ("/opt/Corvane/Pendrel/Presets"));
}
#endif

TEST (PresetLocations, OnlyAMissingUserFolderIsCreated)
{
    ScratchFolder scratch;
    // Neither "a" nor "a/b" exists yet, so a call that made just the last folder would fail here.
    const auto user = scratch.root.getChildFile ("a/b/Presets");
    CvPresetLocations::createUserFolderIfMissing (user);
    EXPECT_TRUE (user.isDirectory()) << "created with its parents";

    const auto blocked = scratch.file ("c/Presets", "not a folder");
    CvPresetLocations::createUserFolderIfMissing (blocked);
    EXPECT_TRUE (blocked.existsAsFile()) << "a file in the folder's place stays";
    EXPECT_EQ (blocked.loadFileAsString(), "not a folder");
}

TEST (PresetList, FactoryBeforeUserWithSubFoldersAndOnlyPresetFiles)
{
    ScratchFolder scratch;
    // Six names in no alphabetical order, so that a list sorted by name would probably differ from
    // the order in which the file system returns them.
    for (const char* name : { "A", "B", "Q", "M", "K", "Z" })
        scratch.file ("factory/" + juce::String (name) + ".cvp");
    scratch.file ("factory/readme.txt");
    scratch.file ("factory/A.cvp.bak");
    scratch.root.getChildFile ("factory/Empty").createDirectory();
    scratch.file ("user/C.cvp");
    scratch.file ("user/.hidden.cvp");
    scratch.file ("user/Drums/X.cvp");
    scratch.file ("user/Drums/notes.xml");

    CvPresetList list;
    // The user folder is the first field and the factory folder the second, although the factory
    // presets get the lower ids.
    list.rebuild ({ scratch.root.getChildFile ("user"), scratch.root.getChildFile ("factory") });

    // Reference: the folders as the file system lists them, depth first, ids
    // running on from the factory folder into the user folder.
    int nextId = 1;
    // A std::function, because the lambda calls itself by name. It captures nextId by reference,
    // so the count carries on from one call to the next.
    std::function<void (const juce::File&, juce::StringArray&, const juce::String&)> expected =
        [&] (const juce::File& folder, juce::StringArray& lines, const juce::String& indent)
    {
        for (const auto& name : listedNames (folder))
        {
            const auto child = folder.getChildFile (name);
            if (child.isDirectory())
            {
                lines.add (indent + name + "/");
                expected (child, lines, indent + "  ");
            }
            else if (name.endsWith (".cvp"))
            {
                // Only presets use up an id; a folder's line has none. Taking four characters off
                // "X.cvp" leaves "X", the text the menu shows.
                lines.add (indent + name.dropLastCharacters (4) + " #" + juce::String (nextId++));
            }
        }
    };

    juce::StringArray expectedFactory, expectedUser, factoryLines, userLines;
    // The factory folder must be walked first: its six presets take ids 1 to 6, and the user
    // folder then starts at 7. Swapping these two calls would number every expected line wrongly.
    expected (scratch.root.getChildFile ("factory"), expectedFactory, {});
    expected (scratch.root.getChildFile ("user"), expectedUser, {});
    describe (list.getFactoryMenu(), factoryLines);
    describe (list.getUserMenu(), userLines);

    EXPECT_EQ (factoryLines.joinIntoString ("\n"), expectedFactory.joinIntoString ("\n"));
    EXPECT_EQ (userLines.joinIntoString ("\n"), expectedUser.joinIntoString ("\n"));
    EXPECT_TRUE (factoryLines.contains ("Empty/")) << "an empty folder is still a sub-menu";
    EXPECT_TRUE (userLines.joinIntoString ("|").contains (".hidden #")) << "hidden files are listed";
    EXPECT_FALSE (factoryLines.joinIntoString ("|").contains ("readme")) << "other extensions are left out";
    EXPECT_FALSE (factoryLines.joinIntoString ("|").contains ("A.cvp")) << "a .bak is not a preset";

    // Every item names the flat-list entry its id stands for, and user ids
    // follow the six factory ids.
    ASSERT_EQ (list.size(), 9);
    // Follows the menu and the folder path side by side, so each item is compared with the file at
    // its own place in the tree, not just with a file of the same name.
    std::function<void (const CvPresetMenuEntry&, const juce::File&)> check =
        [&] (const CvPresetMenuEntry& folder, const juce::File& where)
    {
        for (const auto& entry : folder.children)
        {
            if (entry.isFolder())
            {
                check (entry, where.getChildFile (entry.text));
                continue;
            }

            // Both bounds are asserted before the id is used as an index; an id of 0 would wrap
            // round to a huge size_t. A failed assertion leaves just this call of the lambda.
            ASSERT_GE (entry.itemId, 1);
            ASSERT_LE (entry.itemId, list.size());
            EXPECT_EQ (list.getFiles()[(size_t) entry.itemId - 1], where.getChildFile (entry.text + ".cvp"))
                << entry.text;
        }
    };
    check (list.getFactoryMenu(), scratch.root.getChildFile ("factory"));
    check (list.getUserMenu(), scratch.root.getChildFile ("user"));

    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (list.getFiles()[(size_t) i].isAChildOf (scratch.root.getChildFile ("factory"))) << i;
    for (int i = 6; i < 9; ++i)
        EXPECT_TRUE (list.getFiles()[(size_t) i].isAChildOf (scratch.root.getChildFile ("user"))) << i;
}

TEST (PresetList, RebuildStartsAfreshAndMissingFoldersGiveEmptyMenus)
{
    ScratchFolder scratch;
    scratch.file ("user/One.cvp");

    CvPresetList list;
    list.rebuild ({ scratch.root.getChildFile ("user"), scratch.root.getChildFile ("no-factory") });
    ASSERT_EQ (list.size(), 1);
    EXPECT_TRUE (list.getFactoryMenu().children.empty());

    scratch.file ("user/Two.cvp");
    // The same list object is rebuilt, so entries kept from the first pass would show as a size of
    // 3 and as an id above 2.
    list.rebuild ({ scratch.root.getChildFile ("user"), scratch.root.getChildFile ("no-factory") });
    EXPECT_EQ (list.size(), 2) << "ids start again from 1";
    for (const auto& entry : list.getUserMenu().children)
        EXPECT_LE (entry.itemId, 2);
}

TEST (PresetList, FolderLinkedBackIntoItselfEndsAsAnEmptySubMenu)
{
    ScratchFolder scratch;
    scratch.file ("user/Loop/P.cvp");
    const auto link = scratch.root.getChildFile ("user/Loop/Again");
    // "Again" lies inside Loop and points to Loop, so a walk that follows links blindly would find
    // P.cvp again at every level.
    ASSERT_TRUE (scratch.root.getChildFile ("user/Loop").createSymbolicLink (link, true));

    CvPresetList list;
    // The factory folder is an empty juce::File here, which has to be accepted like a missing
    // folder.
    list.rebuild ({ scratch.root.getChildFile ("user"), {} });
    EXPECT_EQ (list.size(), 1);
}

TEST (PresetList, PopupHasTheCommandsThenBothPresetMenus)
{
    ScratchFolder scratch;
    scratch.file ("factory/F.cvp");
    scratch.file ("user/Set/U.cvp");

    CvPresetList list;
    list.rebuild ({ scratch.root.getChildFile ("user"), scratch.root.getChildFile ("factory") });
    const auto menu = list.createPopupMenu();

    juce::StringArray lines;
    std::function<void (const juce::PopupMenu&, const juce::String&)> walk =
        [&] (const juce::PopupMenu& m, const juce::String& indent)
    {
        // This iterator stays on one level; walk goes into the sub-menus itself, because it needs
        // the depth for the indent.
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                lines.add (indent + "---");
            else
                lines.add (indent + juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)")
                           + (item.isTicked ? " (ticked)" : ""));
            if (item.subMenu != nullptr)
                walk (*item.subMenu, indent + "  ");
        }
    };
    walk (menu, {});

    // The commands have negative ids and the sub-menu headings 0, which leaves the positive
    // numbers to the presets. "Set" therefore reads 0, and U in it gets 2, the next id after F.
    EXPECT_EQ (lines.joinIntoString ("\n"),
               juce::StringArray ({ "-1 Save Preset", "-2 Save Preset As...", "-3 Load Preset...", "-4 Delete Preset",
                                    "-5 Reset to Defaults", "-6 Randomize Parameters", "---", "0 Factory Presets",
                                    "  1 F", "0 User Presets", "  0 Set", "    2 U" })
                   .joinIntoString ("\n"));
}

TEST (PresetList, SteppingWrapsRoundBothEnds)
{
    struct Case
    {
        int index, count, expected;
    };

    // Anything beyond the end goes to the first entry and is not reduced by the count: 4 of 3
    // gives 0, where a modulo would give 1. With a single entry, index 0 stays at 0.
    const Case cases[] = { { -1, 3, 2 }, { 3, 3, 0 }, { 1, 3, 1 }, { 0, 3, 0 }, { 2, 3, 2 }, { 4, 3, 0 }, { 0, 1, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (CvPresetList::wrapIndex (c.index, c.count), c.expected) << c.index << " of " << c.count;
}

// A tree with more lines than the menu holds is listed up to the bound, in
// the scan's order, folders counting as lines; whatever comes after is left
// out of the menu and out of stepping alike.
TEST (PresetList, ListsNoMoreLinesThanTheBound)
{
    ScratchFolder scratch;
    const auto factory = scratch.root.getChildFile ("factory");
    const int perFolder = 1000;
    // The division rounds down by less than one folder, so two more folders put the tree over the
    // bound by at least 1000 lines, whatever maxEntries is. Each folder adds 1001 lines, its own
    // and those of its presets.
    const int numFolders = CvPresetList::maxEntries / perFolder + 2;

    for (int f = 0; f < numFolders; ++f)
    {
        const auto folder = factory.getChildFile ("Bank " + juce::String (f));
        folder.createDirectory();

        // Empty files are enough, as the list goes by the name and not by the content.
        for (int i = 0; i < perFolder; ++i)
            folder.getChildFile ("P" + juce::String (i) + ".cvp").create();
    }

    scratch.file ("user/Mine.cvp");

    CvPresetList list;
    list.rebuild ({ scratch.root.getChildFile ("user"), factory });

    juce::StringArray lines;
    // Both calls append to the same array, so the bound is checked against the two menus together.
    describe (list.getFactoryMenu(), lines);
    describe (list.getUserMenu(), lines);
    EXPECT_EQ (lines.size(), CvPresetList::maxEntries);

    int numListedFolders = 0;
    for (const auto& line : lines)
        numListedFolders += line.endsWith ("/") ? 1 : 0;

    // Folders use up lines but no ids, so the flat list is shorter than the menu by the number of
    // folders listed.
    EXPECT_EQ (list.size(), CvPresetList::maxEntries - numListedFolders);
    EXPECT_TRUE (list.getUserMenu().children.empty()) << "the user presets come after the bound";

    // The pop-up holds the same items, each id once.
    std::set<int> ids;
    const auto menu = list.createPopupMenu();
    // The second argument makes the iterator enter the sub-menus, where the presets are.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        if (it.getItem().itemID > 0)
        {
            EXPECT_TRUE (ids.insert (it.getItem().itemID).second) << it.getItem().itemID;
        }
    }

    // As the ids are distinct and above 0, a count and a highest id that both equal the list's
    // size prove that they are exactly 1 to size, without a gap.
    ASSERT_EQ ((int) ids.size(), list.size());
    EXPECT_EQ (*ids.rbegin(), list.size());
}
