/*
 * Composes preset and manual paths from a base folder and a display name, and opens the manual.
 * The path functions take their base folder as an argument and only build juce::File values, so
 * nothing has to exist on disk. openProductManual alone asks the system for a folder, then passes
 * the path through canOpenManual before starting it.
 */
#include "platform/macos/CvMacFileLocations.h"

namespace
{
    const char* const distributorFolderName = "Halvoran";

    juce::File presetsRoot (const juce::File& userLibrary)
    {
        return userLibrary.getChildFile ("Audio").getChildFile ("Presets");
    }
} // namespace

juce::File CvMacFileLocations::userPresetFolder (const juce::File& userLibrary, const juce::String& displayName)
{
    return presetsRoot (userLibrary).getChildFile (displayName);
}

juce::File CvMacFileLocations::factoryPresetFolder (const juce::File& userLibrary, const juce::String& displayName)
{
    return presetsRoot (userLibrary).getChildFile (distributorFolderName).getChildFile (displayName);
}

juce::File CvMacFileLocations::manualFile (const juce::File& applicationsFolder, const juce::String& displayName)
{
    return applicationsFolder.getChildFile (distributorFolderName)
        .getChildFile (displayName)
        .getChildFile (displayName + " Manual.pdf");
}

bool CvMacFileLocations::canOpenManual (const juce::File& manual)
{
    // An empty path is turned down first, before the disk is asked about it.
    return manual.getFullPathName().isNotEmpty() && manual.exists() && ! manual.isDirectory();
}

#if JUCE_MAC
void CvMacFileLocations::openProductManual (const juce::String& displayName)
{
    const auto manual =
        manualFile (juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory), displayName);

    if (canOpenManual (manual))
        manual.startAsProcess();
}
#endif
