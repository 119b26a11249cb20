#include "framework/processor/CvXmlText.h"

#include "framework/processor/CvOutsideXml.h"

namespace
{
    // A code point XML allows as a character of a document.
    bool isXmlCharacter (juce::int64 c) noexcept
    {
        return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
               || (c >= 0x10000 && c <= 0x10ffff);
    }

    // JUCE's writer escapes every '&' of the content as "&amp;", so each "&#"
    // in its output is a character it wrote as a number. Those beyond ASCII
    // go back to UTF-8; ASCII ones (line breaks and tabs in values) stay as
    // they are, since the parser would change them otherwise.
    juce::MemoryBlock withCharactersAsThemselves (const juce::MemoryBlock& written)
    {
        const auto* text = static_cast<const char*> (written.getData());
        const auto size = written.getSize();
        juce::MemoryOutputStream out (size);
        size_t copiedUpTo = 0;

        for (size_t i = 0; i + 1 < size; ++i)
        {
            if (text[i] != '&' || text[i + 1] != '#')
                continue;

            juce::int64 code = 0;
            size_t end = i + 2;

            while (end < size && end < i + 10 && juce::CharacterFunctions::isDigit (text[end]))
                code = code * 10 + (text[end++] - '0');

            if (end == i + 2 || end >= size || text[end] != ';' || code < 0x80 || ! isXmlCharacter (code))
                continue;

            out.write (text + copiedUpTo, i - copiedUpTo);
            out.appendUTF8Char ((juce::juce_wchar) code);
            copiedUpTo = end + 1;
            i = end;
        }

        out.write (text + copiedUpTo, size - copiedUpTo);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock written (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
    {
        juce::MemoryOutputStream out;
        element.writeTo (out, format);
        return withCharactersAsThemselves (out.getMemoryBlock());
    }
} // namespace

juce::String CvXmlText::toText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    const auto text = written (element, format);
    return juce::String::fromUTF8 (static_cast<const char*> (text.getData()), (int) text.getSize());
}

bool CvXmlText::writeToFile (const juce::XmlElement& element, const juce::File& file,
                             const juce::XmlElement::TextFormat& format)
{
    const auto text = written (element, format);
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        out.write (text.getData(), text.getSize());
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

juce::MemoryBlock CvXmlText::toBinary (const juce::XmlElement& element)
{
    return CvOutsideXml::binaryOfText (toText (element, juce::XmlElement::TextFormat().singleLine()));
}
