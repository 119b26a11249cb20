#pragma once

#include <juce_core/juce_core.h>

// Where the Audio Unit builds keep presets and look for the manual. Both
// preset folders lie in the user's own Library and are named after the
// display name ("Corvane Kestrum"); the manual lies in the distributor's
// folder under Applications.
namespace CvMacFileLocations
{
    // userLibrary / "Audio" / "Presets" / display name
    juce::File userPresetFolder (const juce::File& userLibrary, const juce::String& displayName);

    // userLibrary / "Audio" / "Presets" / "Halvoran" / display name
    juce::File factoryPresetFolder (const juce::File& userLibrary, const juce::String& displayName);

    // applications / "Halvoran" / display name / display name + " Manual.pdf"
    juce::File manualFile (const juce::File& applicationsFolder, const juce::String& displayName);

    // Something other than a folder exists at the path; a status that cannot
    // be read counts as not a folder.
    bool canOpenManual (const juce::File& manual);

#if JUCE_MAC
    // Opens the manual with the system's default application; a missing
    // manual opens nothing and says nothing.
    void openProductManual (const juce::String& displayName);
#endif
} // namespace CvMacFileLocations
