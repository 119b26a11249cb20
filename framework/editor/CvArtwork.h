#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The framework's embedded SVG artwork (resources/artwork). The logo and the
// icons carry no colours of their own, so they come out black and their users
// recolour them; the about box picture keeps its colours.
namespace CvArtwork
{
    enum class PresetIcon
    {
        save,
        load,
        options,
        previous,
        next,
        lock
    };

    std::unique_ptr<juce::Drawable> createLogo();
    std::unique_ptr<juce::Drawable> createCreditsPicture();
    std::unique_ptr<juce::Drawable> createPresetIcon (PresetIcon icon);
} // namespace CvArtwork
