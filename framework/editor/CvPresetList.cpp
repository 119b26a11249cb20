#include "framework/editor/CvPresetList.h"

#if JUCE_WINDOWS
 #include <filesystem>
#else
 #include <sys/stat.h>
#endif

namespace
{
    const char* const makerFolderName = "Corvane";
    const char* const presetsFolderName = "Presets";

    // A tree deeper than this is not a preset library but a link gone round
    // in circles; the scan stops there rather than exhaust the stack.
    const int maxFolderDepth = 16;

    // The same text for every path to one folder: paths cannot tell a folder
    // from its aliases (links to links, "..", "/./", another spelling of a
    // drive), the file system can. The path itself when the folder cannot be
    // looked at.
    juce::String folderIdentity (const juce::File& folder)
    {
#if JUCE_WINDOWS
        std::error_code error;
        const auto canonical = std::filesystem::canonical (folder.getFullPathName().toWideCharPointer(), error);

        if (! error)
            return juce::String (canonical.wstring().c_str()).toLowerCase();
#else
        struct stat status;

        if (::stat (folder.getFullPathName().toRawUTF8(), &status) == 0)
            return juce::String ((juce::int64) status.st_dev) + ":" + juce::String ((juce::int64) status.st_ino);
#endif

        return folder.getFullPathName();
    }
} // namespace

juce::String CvPresetLocations::productFolderName (const juce::String& displayName)
{
    const juce::String prefix = juce::String (makerFolderName) + " ";
    return displayName.startsWith (prefix) ? displayName.substring (prefix.length()) : displayName;
}

CvPresetFolders CvPresetLocations::desktopFolders (const juce::File& userDataRoot, const juce::File& commonDataRoot,
                                                   const juce::String& displayName)
{
    const auto product = productFolderName (displayName);
    CvPresetFolders folders;
    folders.user = userDataRoot.getChildFile (makerFolderName).getChildFile (product).getChildFile (presetsFolderName);
    folders.factory =
        commonDataRoot.getChildFile (makerFolderName).getChildFile (product).getChildFile (presetsFolderName);
    return folders;
}

void CvPresetLocations::createUserFolderIfMissing (const juce::File& userFolder)
{
    if (userFolder.getFullPathName().isEmpty() || ! userFolder.exists())
        userFolder.createDirectory();
}

//==============================================================================
void CvPresetList::rebuild (const CvPresetFolders& folders)
{
    files.clear();
    factoryMenu = {};
    userMenu = {};
    factoryMenu.text = "Factory Presets";
    userMenu.text = "User Presets";
    nextItemId = 1;
    numEntries = 0;

    std::set<juce::String> visited;
    scanFolder (folders.factory, factoryMenu, 0, visited);
    scanFolder (folders.user, userMenu, 0, visited);
}

void CvPresetList::scanFolder (const juce::File& folder, CvPresetMenuEntry& menu, int depth,
                               std::set<juce::String>& visited)
{
    if (depth > maxFolderDepth || ! folder.isDirectory())
        return;

    // Each folder is listed once, wherever else links show it again: a
    // second link to it, or one back to a folder above, stays an empty
    // sub-menu.
    if (! visited.insert (folderIdentity (folder)).second)
        return;

    // Entries come in the file system's own order, hidden ones included.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::yes))
    {
        if (numEntries >= maxEntries)
            return;

        const auto file = entry.getFile();

        if (entry.isDirectory())
        {
            ++numEntries;
            CvPresetMenuEntry subMenu;
            subMenu.text = file.getFileName();
            scanFolder (file, subMenu, depth + 1, visited);
            menu.children.push_back (std::move (subMenu));
        }
        else if (file.hasFileExtension (".cvp"))
        {
            ++numEntries;
            CvPresetMenuEntry item;
            item.text = file.getFileNameWithoutExtension();
            item.itemId = nextItemId++;
            files.push_back (file);
            menu.children.push_back (std::move (item));
        }
    }
}

juce::PopupMenu CvPresetList::createPopupMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (savePresetId, "Save Preset");
    menu.addItem (savePresetAsId, "Save Preset As...");
    menu.addItem (loadPresetId, "Load Preset...");
    menu.addItem (deletePresetId, "Delete Preset");
    menu.addItem (resetToDefaultsId, "Reset to Defaults");
    menu.addItem (randomizeId, "Randomize Parameters");
    menu.addSeparator();

    for (const auto* folder : { &factoryMenu, &userMenu })
    {
        juce::PopupMenu subMenu;
        addEntries (subMenu, *folder);
        menu.addSubMenu (folder->text, subMenu);
    }

    return menu;
}

void CvPresetList::addEntries (juce::PopupMenu& menu, const CvPresetMenuEntry& folder)
{
    for (const auto& entry : folder.children)
    {
        if (entry.isFolder())
        {
            juce::PopupMenu subMenu;
            addEntries (subMenu, entry);
            menu.addSubMenu (entry.text, subMenu);
        }
        else
        {
            menu.addItem (entry.itemId, entry.text);
        }
    }
}

int CvPresetList::wrapIndex (int index, int count) noexcept
{
    if (index < 0)
        return count - 1;

    return index >= count ? 0 : index;
}
