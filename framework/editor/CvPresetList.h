#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <vector>

// The two folders a product's presets come from.
struct CvPresetFolders
{
    juce::File user;
    juce::File factory;
};

// Where the Windows and Linux builds keep presets: "Corvane" / product /
// "Presets" below the user's application data (created when missing) and
// below the data folder shared by all users (never created). JUCE gives
// %APPDATA% and %PROGRAMDATA% on Windows, ~/.config and /opt on Linux.
namespace CvPresetLocations
{
    // "Corvane Kestrum" -> "Kestrum": the folders carry the short name.
    juce::String productFolderName (const juce::String& displayName);

    CvPresetFolders desktopFolders (const juce::File& userDataRoot, const juce::File& commonDataRoot,
                                    const juce::String& displayName);

    // Creates the folder with its parents when its path is empty or nothing
    // exists there; a file in its place is left alone.
    void createUserFolderIfMissing (const juce::File& userFolder);
} // namespace CvPresetLocations

// One line of the preset pop-up below the commands: a preset (id > 0) or a
// folder (id 0) with its own lines.
struct CvPresetMenuEntry
{
    juce::String text;
    int itemId = 0;
    std::vector<CvPresetMenuEntry> children;

    bool isFolder() const noexcept { return itemId == 0; }
};

// The preset bar's list: the presets of the factory folder, then those of
// the user folder, in the order the file system gives them, each folder a
// sub-menu. Item id k stands for entry k - 1 of the flat list of files.
//
// The list holds at most maxEntries lines (presets and folders together): a
// tree with more is listed up to there, in the scan's order, and the rest is
// left out of the pop-up and out of stepping alike. Each folder is listed
// once, so links to it elsewhere in the tree cannot multiply it.
class CvPresetList
{
public:
    static constexpr int maxEntries = 5000;

    enum CommandId
    {
        savePresetId = -1,
        savePresetAsId = -2,
        loadPresetId = -3,
        deletePresetId = -4,
        resetToDefaultsId = -5,
        randomizeId = -6
    };

    void rebuild (const CvPresetFolders& folders);

    const std::vector<juce::File>& getFiles() const noexcept { return files; }
    int size() const noexcept { return (int) files.size(); }
    const CvPresetMenuEntry& getFactoryMenu() const noexcept { return factoryMenu; }
    const CvPresetMenuEntry& getUserMenu() const noexcept { return userMenu; }

    // The commands, a separator, then "Factory Presets" and "User Presets".
    juce::PopupMenu createPopupMenu() const;

    // Stepping past either end comes round to the other.
    static int wrapIndex (int index, int count) noexcept;

private:
    void scanFolder (const juce::File& folder, CvPresetMenuEntry& menu, int depth, std::set<juce::String>& visited);
    static void addEntries (juce::PopupMenu& menu, const CvPresetMenuEntry& folder);

    std::vector<juce::File> files;
    CvPresetMenuEntry factoryMenu;
    CvPresetMenuEntry userMenu;
    int nextItemId = 1;
    int numEntries = 0;
};
