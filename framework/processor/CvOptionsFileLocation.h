#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Where a product keeps its global options: an XML file per product, named
// after it with the suffix ".cvo", in the user's "Corvane" settings folder.
// Header only, so that tools and tests that set options before loading a
// plug-in find the same file without linking the framework.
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
};
