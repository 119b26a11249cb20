/*
 * Checks the typefaces that CvFonts hands out, using a table that pairs each getter with the
 * family name it must carry. Two tests walk that table: one compares names, style and metrics, the
 * other asks for a glyph for each character from printableLatin(). The remaining tests measure
 * string widths, compare typeface pointers, or read the names held by a CvFonts object. They share
 * only constant data, so they can run in any order.
 */
#include "framework/lookandfeel/CvFonts.h"

#include <gtest/gtest.h>

namespace
{
    struct FaceRow
    {
        const char* family;
        juce::Font (*getter)();
    };

    // clang-format off
    const FaceRow faces[] {
        { "NewMedia", &CvFonts::getNewMediaTypeface },
        { "Futura", &CvFonts::getFuturaTypeface },
        { "Inconsolata", &CvFonts::getInconsolataTypeface },
        { "Metallophile Sp8", &CvFonts::getMetallophileTypeface },
        { "LFT Etica", &CvFonts::getEticaTypeface },
    };
    // clang-format on

    // Every character a plug-in text may hold: printable ASCII and the
    // printable half of Latin-1.
    juce::String printableLatin()
    {
        juce::String text;

        // Keeps 32 to 126 and 160 to 255, which gives 95 + 96 = 191 characters. The codes 127 to
        // 159 are control codes with nothing to draw.
        for (juce::juce_wchar c = 32; c <= 255; ++c)
            if (c <= 126 || c >= 160)
                text += juce::String::charToString (c);

        return text;
    }

    TEST (CvFonts, EveryFaceCarriesItsFamilyNameAndIsRegular)
    {
        for (const auto& face : faces)
        {
            const auto font = face.getter();
            auto typeface = font.getTypefacePtr();
            // An ASSERT ends the test here because the checks below dereference the pointer. The
            // EXPECTs let the loop carry on to the next face.
            ASSERT_NE (typeface, nullptr) << face.family;

            EXPECT_EQ (typeface->getName(), face.family) << face.family;
            EXPECT_EQ (font.getTypefaceName(), face.family) << face.family;
            EXPECT_FALSE (font.isBold()) << face.family;
            EXPECT_FALSE (font.isItalic()) << face.family;
            EXPECT_EQ (font.getHeight(), 14.0f) << face.family << ": JUCE's default height";
            EXPECT_EQ (font.getHorizontalScale(), 1.0f) << face.family;
            EXPECT_EQ (font.getExtraKerningFactor(), 0.0f) << face.family;
            // JUCE gives the ascent as a fraction of the font height, so these bounds hold at
            // whatever size the face is drawn.
            EXPECT_GT (typeface->getAscent(), 0.6f) << face.family;
            EXPECT_LT (typeface->getAscent(), 0.9f) << face.family;
        }
    }

    // A character missing from the data would be drawn from a system font,
    // which differs from one machine to the next.
    TEST (CvFonts, EveryFaceHoldsEveryPrintableLatinCharacter)
    {
        const auto text = printableLatin();

        for (const auto& face : faces)
        {
            auto typeface = face.getter().getTypefacePtr();
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (text, glyphs, offsets);

            // The loop below uses one index for both glyphs and text, so the two must have equal
            // length first.
            ASSERT_EQ (glyphs.size(), text.length()) << face.family;

            for (int i = 0; i < glyphs.size(); ++i)
                EXPECT_GE (glyphs[i], 0) << face.family << ": character " << (int) text[i];
        }
    }

    TEST (CvFonts, InconsolataIsFixedWidth)
    {
        auto typeface = CvFonts::getInconsolataTypeface().getTypefacePtr();
        const auto width = typeface->getStringWidth ("M");

        // Starts at 33, so the space is not measured.
        for (juce::juce_wchar c = 33; c <= 126; ++c)
            EXPECT_FLOAT_EQ (typeface->getStringWidth (juce::String::charToString (c)), width) << (int) c;

        EXPECT_FLOAT_EQ (typeface->getStringWidth ("AV"), 2.0f * width) << "no kerning in a fixed-width face";
    }

    TEST (CvFonts, KerningSurvivesTheConversion)
    {
        for (auto getter : { &CvFonts::getNewMediaTypeface, &CvFonts::getEticaTypeface })
        {
            auto typeface = getter().getTypefacePtr();
            // Measuring the letters separately leaves out any pair adjustment, so a narrower "AV"
            // shows that the kerning pair is present.
            const auto apart = typeface->getStringWidth ("A") + typeface->getStringWidth ("V");
            EXPECT_LT (typeface->getStringWidth ("AV"), apart) << typeface->getName();
        }
    }

    // Nothing is cached: each look-and-feel that asks gets its own typeface.
    TEST (CvFonts, EachCallBuildsANewTypeface)
    {
        const auto first = CvFonts::getFuturaTypeface();
        const auto second = CvFonts::getFuturaTypeface();

        // Both fonts are still alive and hold their typefaces, so equal addresses could not come
        // from reused memory.
        EXPECT_NE (first.getTypefacePtr().get(), second.getTypefacePtr().get());
        EXPECT_FLOAT_EQ (first.getStringWidth ("Futura 123"), second.getStringWidth ("Futura 123"));

        const auto copy = first;
        EXPECT_EQ (copy.getTypefacePtr().get(), first.getTypefacePtr().get()) << "copies share the typeface";
    }

    TEST (CvFonts, TheProcessorHolderHasItsThreeFaces)
    {
        CvFonts fonts;

        EXPECT_EQ (fonts.metallophile.getTypefaceName(), "Metallophile Sp8");
        EXPECT_EQ (fonts.inconsolata.getTypefaceName(), "Inconsolata");
        EXPECT_EQ (fonts.futura.getTypefaceName(), "Futura");
    }
}
