#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// Snapshots of components under test. With CORVANE_SNAPSHOT_DIR set, each
// one is also written there as a PNG, so a reader can look at what the
// assertions read.
namespace SnapshotSupport
{
    inline void keep (const juce::Image& image, const juce::String& name)
    {
        const char* folder = std::getenv ("CORVANE_SNAPSHOT_DIR");

        if (folder == nullptr || *folder == 0)
            return;

        const auto file = juce::File (folder).getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    inline juce::Image snapshot (juce::Component& component, const juce::String& name)
    {
        auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        keep (image, name);
        return image;
    }
} // namespace SnapshotSupport
