#include "framework/editor/CvPresetList.h"

namespace
{
    const char* const makerFolderName = "Corvane";
    const char* const presetsFolderName = "Presets";

    // A tree deeper than this is not a preset library but a link gone round
    // in circles; the scan stops there rather than exhaust the stack.
    const int maxFolderDepth = 16;

    juce::File resolvedFolder (const juce::File& folder)
    {
        return folder.isSymbolicLink() ? folder.getLinkedTarget() : folder;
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

    juce::Array<juce::File> foldersInScan;
    scanFolder (folders.factory, factoryMenu, 0, foldersInScan);
    scanFolder (folders.user, userMenu, 0, foldersInScan);
}

void CvPresetList::scanFolder (const juce::File& folder, CvPresetMenuEntry& menu, int depth,
                               juce::Array<juce::File>& foldersInScan)
{
    if (depth > maxFolderDepth || ! folder.isDirectory())
        return;

    // A link back to a folder that is being scanned stays an empty sub-menu.
    const auto resolved = resolvedFolder (folder);

    if (foldersInScan.contains (resolved))
        return;

    foldersInScan.add (resolved);

    // Entries come in the file system's own order, hidden ones included.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::yes))
    {
        const auto file = entry.getFile();

        if (entry.isDirectory())
        {
            CvPresetMenuEntry subMenu;
            subMenu.text = file.getFileName();
            scanFolder (file, subMenu, depth + 1, foldersInScan);
            menu.children.push_back (std::move (subMenu));
        }
        else if (file.hasFileExtension (".cvp"))
        {
            CvPresetMenuEntry item;
            item.text = file.getFileNameWithoutExtension();
            item.itemId = nextItemId++;
            files.push_back (file);
            menu.children.push_back (std::move (item));
        }
    }

    foldersInScan.removeAllInstancesOf (resolved);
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
