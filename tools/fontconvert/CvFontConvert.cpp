// Converts one font file (TTF or OTF) into JUCE's serialised custom-typeface
// form, zlib-compressed, under the family name the plug-ins ask for, and writes
// it as a C array body that the framework includes.
//
//     cv-fontconvert <font file> <family name> <output .inc>

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
    // Printable ASCII and the printable half of Latin-1: every text the
    // plug-ins draw is inside these.
    struct CharacterRange
    {
        juce::juce_wchar first;
        juce::juce_wchar last;
    };

    constexpr CharacterRange characterRanges[] { { 32, 126 }, { 160, 255 } };

    // Kerning below a two-hundredth of the font height moves nothing visibly
    // at the sizes the plug-ins draw, and would only swell the data.
    constexpr float smallestKerning = 0.005f;

    juce::Array<juce::juce_wchar> listCharacters (juce::Typeface& source)
    {
        juce::Array<juce::juce_wchar> characters;

        for (auto range : characterRanges)
        {
            for (auto c = range.first; c <= range.last; ++c)
            {
                juce::Array<int> glyphs;
                juce::Array<float> offsets;
                source.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

                if (glyphs.size() > 0 && glyphs.getFirst() >= 0)
                    characters.add (c);
            }
        }

        return characters;
    }

    float advanceOf (juce::Typeface& source, const juce::String& text)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        source.getGlyphPositions (text, glyphs, offsets);
        return offsets.size() > 1 ? offsets[1] : 0.0f;
    }

    // JUCE's own copier only looks at pairs in one order; every ordered pair is
    // measured here so that "AV" and "VA" both keep their kerning.
    struct Counts
    {
        int glyphs = 0;
        int kerningPairs = 0;
    };

    std::unique_ptr<juce::CustomTypeface> copyTypeface (juce::Typeface& source, const juce::String& family,
                                                        Counts& counts)
    {
        auto copy = std::make_unique<juce::CustomTypeface>();
        copy->setCharacteristics (family, source.getAscent(), false, false, ' ');

        const auto characters = listCharacters (source);

        for (auto c : characters)
        {
            const auto text = juce::String::charToString (c);
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            source.getGlyphPositions (text, glyphs, offsets);

            juce::Path outline;
            source.getOutlineForGlyph (glyphs.getFirst(), outline);
            copy->addGlyph (c, outline, offsets[1]);
            ++counts.glyphs;
        }

        for (auto first : characters)
        {
            const auto firstText = juce::String::charToString (first);
            const auto width = advanceOf (source, firstText);

            for (auto second : characters)
            {
                const auto kerning = advanceOf (source, firstText + juce::String::charToString (second)) - width;

                if (std::abs (kerning) >= smallestKerning)
                {
                    copy->addKerningPair (first, second, kerning);
                    ++counts.kerningPairs;
                }
            }
        }

        return copy;
    }

    juce::String toArrayBody (const juce::MemoryBlock& data, const juce::String& family, const juce::String& sourceName)
    {
        juce::String text;
        text << "// " << family << ": serialised typeface converted from " << sourceName
             << " by tools/fontconvert; do not edit.\n";

        const auto* bytes = static_cast<const juce::uint8*> (data.getData());

        for (size_t i = 0; i < data.getSize(); ++i)
        {
            text << (int) bytes[i] << ',';

            if (i % 24 == 23)
                text << '\n';
        }

        return text << '\n';
    }
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: cv-fontconvert <font file> <family name> <output .inc>\n";
        return 2;
    }

    const juce::File fontFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::String family (argv[2]);
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    juce::MemoryBlock fontData;

    if (! fontFile.loadFileAsData (fontData))
    {
        std::cerr << "cannot read " << fontFile.getFullPathName() << "\n";
        return 1;
    }

    auto source = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    if (source == nullptr)
    {
        std::cerr << "not a font: " << fontFile.getFullPathName() << "\n";
        return 1;
    }

    Counts counts;
    const auto copy = copyTypeface (*source, family, counts);

    juce::MemoryBlock serialised;
    {
        juce::MemoryOutputStream stream (serialised, false);
        copy->writeToStream (stream);
    }

    if (! output.replaceWithText (toArrayBody (serialised, family, fontFile.getFileName())))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << family << ": " << serialised.getSize() << " bytes, " << counts.glyphs << " glyphs, "
              << counts.kerningPairs << " kerning pairs, ascent " << copy->getAscent() << "\n";
    return 0;
}
