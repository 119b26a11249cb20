/*
 * Compiles the SVG files into the binary as byte arrays and parses the requested one on each call.
 * Every create function goes through createFromSvg and hands the caller a drawable of its own, so
 * callers should keep the result rather than ask again at each repaint.
 */
#include "framework/editor/CvArtwork.h"

// Byte lists made from the .svg files when the build is configured.
namespace
{
    const unsigned char logoSvg[] = {
#include "resources/artwork/CorvaneLogo.svg.inc"
    };

    const unsigned char creditsSvg[] = {
#include "resources/artwork/CorvaneCredits.svg.inc"
    };

    const unsigned char saveSvg[] = {
#include "resources/artwork/PresetSave.svg.inc"
    };

    const unsigned char loadSvg[] = {
#include "resources/artwork/PresetLoad.svg.inc"
    };

    const unsigned char optionsSvg[] = {
#include "resources/artwork/PresetOptions.svg.inc"
    };

    const unsigned char previousSvg[] = {
#include "resources/artwork/PresetPrevious.svg.inc"
    };

    const unsigned char nextSvg[] = {
#include "resources/artwork/PresetNext.svg.inc"
    };

    const unsigned char lockSvg[] = {
#include "resources/artwork/PresetLock.svg.inc"
    };

    // The size is deduced from the array, so the bytes need no terminating zero; a plain pointer
    // would not compile here.
    template <size_t size>
    std::unique_ptr<juce::Drawable> createFromSvg (const unsigned char (&data)[size])
    {
        if (auto svg = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size)))
            return juce::Drawable::createFromSVG (*svg);

        // Reached only when the text does not parse as XML: the caller then gets an empty drawable
        // that paints nothing, instead of null.
        return std::make_unique<juce::DrawableComposite>();
    }
} // namespace

std::unique_ptr<juce::Drawable> CvArtwork::createLogo()
{
    return createFromSvg (logoSvg);
}

std::unique_ptr<juce::Drawable> CvArtwork::createCreditsPicture()
{
    return createFromSvg (creditsSvg);
}

std::unique_ptr<juce::Drawable> CvArtwork::createPresetIcon (PresetIcon icon)
{
    switch (icon)
    {
        case PresetIcon::save:
            return createFromSvg (saveSvg);
        case PresetIcon::load:
            return createFromSvg (loadSvg);
        case PresetIcon::options:
            return createFromSvg (optionsSvg);
        case PresetIcon::previous:
            return createFromSvg (previousSvg);
        case PresetIcon::next:
            return createFromSvg (nextSvg);
        case PresetIcon::lock:
            return createFromSvg (lockSvg);
    }

    // Only a value outside the enum gets here. Without a default case, compilers that check enum
    // switches can report a new icon that has no case.
    return createFromSvg (lockSvg);
}
