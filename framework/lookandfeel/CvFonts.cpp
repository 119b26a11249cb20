/*
 * Compiles five typeface blocks into the program and turns them into JUCE fonts through one shared
 * parser.
 */
#include "framework/lookandfeel/CvFonts.h"

// The converted faces (tools/fontconvert); the licences lie beside them.
namespace
{
    // The included text lands between the braces, so it must be a plain initialiser list. The
    // getters rely on this being an array, so that sizeof gives the block's full size.
    const unsigned char newMediaData[] = {
#include "resources/fonts/NewMedia.inc"
    };

    const unsigned char futuraData[] = {
#include "resources/fonts/Futura.inc"
    };

    const unsigned char inconsolataData[] = {
#include "resources/fonts/Inconsolata.inc"
    };

    const unsigned char metallophileData[] = {
#include "resources/fonts/Metallophile.inc"
    };

    const unsigned char eticaData[] = {
#include "resources/fonts/Etica.inc"
    };
}

CvFonts::CvFonts()
{
    metallophile = getMetallophileTypeface();
    futura = getFuturaTypeface();
    inconsolata = getInconsolataTypeface();
}

juce::Font CvFonts::createTypefaceFromData (const void* data, size_t sizeInBytes)
{
    // False means no copy is made. The stream can be local because the typeface reads what it
    // needs in its constructor; the font then shares ownership of the typeface through the Ptr.
    juce::MemoryInputStream stream (data, sizeInBytes, false);
    return juce::Font (juce::Typeface::Ptr (new juce::CustomTypeface (stream)));
}

juce::Font CvFonts::getNewMediaTypeface()
{
    return createTypefaceFromData (newMediaData, sizeof (newMediaData));
}

juce::Font CvFonts::getFuturaTypeface()
{
    return createTypefaceFromData (futuraData, sizeof (futuraData));
}

juce::Font CvFonts::getInconsolataTypeface()
{
    return createTypefaceFromData (inconsolataData, sizeof (inconsolataData));
}

juce::Font CvFonts::getMetallophileTypeface()
{
    return createTypefaceFromData (metallophileData, sizeof (metallophileData));
}

juce::Font CvFonts::getEticaTypeface()
{
    return createTypefaceFromData (eticaData, sizeof (eticaData));
}
