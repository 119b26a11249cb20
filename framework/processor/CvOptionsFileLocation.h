#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Where a product keeps its global options: an XML file per product, named
// after it with the suffix ".cvo", in the user's "Corvane" settings folder.
// Header only, so that tools and tests that set options before loading a
// plug-in find the same file without linking the framework.
//
// Open the file at fileFor (CvOptionsFile::open does, with the checks that
// outside data needs), never at settingsFor's default file: on Linux JUCE
// would put it in a folder "Corvane" straight in the user's home, where
// earlier versions kept it (formerFileFor).
struct CvOptionsFileLocation
{
    static juce::PropertiesFile::Options settingsFor (const juce::String& productName)
    {
        juce::PropertiesFile::Options settings;
        settings.applicationName = productName;
        settings.filenameSuffix = ".cvo";
        settings.folderName = "Corvane";
        settings.osxLibrarySubFolder = "Application Support";
        settings.commonToAllUsers = false;
        settings.ignoreCaseOfKeyNames = false;
        settings.doNotSave = false;
        settings.millisecondsBeforeSaving = 3000;
        settings.storageFormat = juce::PropertiesFile::storeAsXML;
        return settings;
    }

    // On Windows and macOS where JUCE puts it (the user's application data,
    // the user's Library/Application Support); on Linux in the user's
    // configuration folder, beside the presets.
    static juce::File fileFor (const juce::String& productName)
    {
        const auto settings = settingsFor (productName);

#if JUCE_LINUX || JUCE_BSD
        return userConfigFolder()
            .getChildFile (settings.folderName)
            .getChildFile (settings.getDefaultFile().getFileName());
#else
        return settings.getDefaultFile();
#endif
    }

    // Where earlier versions kept the file; the same as fileFor where the
    // place has not changed.
    static juce::File formerFileFor (const juce::String& productName)
    {
        return settingsFor (productName).getDefaultFile();
    }

#if JUCE_LINUX || JUCE_BSD
    // $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or not an
    // absolute path (the XDG rules ignore a relative one).
    static juce::File userConfigFolder()
    {
        const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

        if (configHome.startsWithChar ('/'))
            return juce::File (configHome);

        return juce::File ("~/.config");
    }
#endif
};
