#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

// XML that arrives from outside (host states, preset files, the host tool's
// state files) is looked at before JUCE's parser sees it. The parser recurses
// once per nested element and once more per entity of a document type
// declaration, so a text of some thousand nested elements overflows the
// stack of whichever thread reads it. A state with a full rack nests six
// levels; anything nested deeper than maxNestingDepth, or carrying a document
// type declaration, is refused as unreadable.
//
// The scan follows well-formed XML exactly and refuses what it cannot follow
// (a stray quote, an unterminated comment, a broken entity reference), so
// that it never counts fewer levels than the parser would nest. It also
// refuses a processing instruction inside an element: followed by text, it
// sends the parser round in a loop that never ends.
//
// What the parse functions return has no text between elements, which no
// state has: JUCE's one-line writer, which the host state uses, fails on an
// element that follows text, and a rack just loaded is written back as it
// came until the message thread has rebuilt it. Text that is an element's
// only content (base 64 in a host's state) stays.
//
// JUCE's parser also appends every reference of an attribute's value to all
// of the value read so far, so its time grows with the square of the value's
// length: a megabyte of "&#233;" took ten seconds. The scan counts each
// value's characters and the parser is given every value cut to its first
// maxAttributeLength characters, more than twice the longest value the
// products write (a step sequence's sixteen numbers). Text between tags is
// read in linear time and left whole.
//
// Preset files are read only when they are regular files of at most
// maxFileBytes: a preset is a few kilobytes, while a pipe would block the
// reading thread for good and a device such as /dev/zero fill its memory.
//
// Header only, so that the host tool uses the same rules without linking the
// framework.
namespace CvOutsideXml
{
    constexpr int maxNestingDepth = 64;
    constexpr int maxAttributeLength = 1024;
    constexpr juce::int64 maxFileBytes = 1024 * 1024;

    namespace detail
    {
        inline bool isNameChar (char c) noexcept
        {
            return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == '.' || c == ':'
                   || (static_cast<unsigned char> (c) & 0x80) != 0;
        }

        inline bool isSpace (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }

        // The bytes [start, end) of a text that the parser is not given.
        struct Cut
        {
            size_t start, end;
        };

        class Scanner
        {
        public:
            // cuts, when given, receives the tail of every over-long value.
            explicit Scanner (const char* text, std::vector<Cut>* cutsToMake = nullptr) noexcept
                : start (text),
                  p (text),
                  cuts (cutsToMake)
            {
            }

            bool isWithin (int maxDepth) noexcept
            {
                int depth = 0;

                while (*p != 0)
                {
                    if (*p == '&')
                    {
                        if (! skipReference())
                            return false;
                    }
                    else if (*p != '<')
                    {
                        ++p;
                    }
                    else if (skipIf ("<!--"))
                    {
                        if (! skipPast ("-->"))
                            return false;
                    }
                    else if (skipIf ("<![CDATA["))
                    {
                        if (! skipPast ("]]>"))
                            return false;
                    }
                    else if (skipIf ("<?"))
                    {
                        // Inside an element the parser loops for ever on
                        // an instruction followed by text; states have
                        // none there, only the declaration before the root.
                        if (depth > 0 || ! skipPast ("?>"))
                            return false;
                    }
                    else if (skipIf ("</"))
                    {
                        if (! skipName() || ! skipSpaceThen ('>'))
                            return false;

                        depth = juce::jmax (0, depth - 1);
                    }
                    else
                    {
                        // A document type declaration ("<!") falls here and
                        // is refused: it has no name.
                        ++p;
                        bool opens = false;

                        if (depth >= maxDepth || ! skipName() || ! skipAttributes (opens))
                            return false;

                        depth += opens ? 1 : 0;
                    }
                }

                return true;
            }

        private:
            bool skipIf (const char* token) noexcept
            {
                const auto length = std::strlen (token);

                if (std::strncmp (p, token, length) != 0)
                    return false;

                p += length;
                return true;
            }

            bool skipPast (const char* token) noexcept
            {
                if (const auto* found = std::strstr (p, token))
                {
                    p = found + std::strlen (token);
                    return true;
                }

                return false;
            }

            bool skipName() noexcept
            {
                const auto* nameStart = p;

                while (isNameChar (*p))
                    ++p;

                return p != nameStart;
            }

            void skipSpace() noexcept
            {
                while (isSpace (*p))
                    ++p;
            }

            bool skipSpaceThen (char c) noexcept
            {
                skipSpace();

                if (*p != c)
                    return false;

                ++p;
                return true;
            }

            // &name; &#digits; or &#xdigits; (no more digits than the parser takes).
            bool skipReference() noexcept
            {
                ++p;

                if (*p == '#')
                {
                    ++p;
                    const bool hex = (*p == 'x' || *p == 'X');
                    const auto* digits = hex ? ++p : p;

                    while (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) >= 0
                               : juce::CharacterFunctions::isDigit (*p))
                        ++p;

                    const auto numDigits = p - digits;

                    if (numDigits == 0 || numDigits > (hex ? 8 : 12))
                        return false;
                }
                else if (! skipName())
                {
                    return false;
                }

                if (*p != ';')
                    return false;

                ++p;
                return true;
            }

            // A value, counted in characters as the parser decodes them: a
            // reference or a UTF-8 sequence is one.
            bool skipQuoted() noexcept
            {
                const auto quote = *p++;
                const char* cutFrom = nullptr;
                int length = 0;

                for (;;)
                {
                    if (*p == quote)
                    {
                        if (cutFrom != nullptr && cuts != nullptr)
                            cuts->push_back ({ (size_t) (cutFrom - start), (size_t) (p - start) });

                        ++p;
                        return true;
                    }

                    if (*p == 0 || *p == '<')
                        return false;

                    if (cutFrom == nullptr && ! isContinuationByte (*p) && ++length > maxAttributeLength)
                        cutFrom = p;

                    if (*p == '&')
                    {
                        if (! skipReference())
                            return false;
                    }
                    else
                    {
                        ++p;
                    }
                }
            }

            static bool isContinuationByte (char c) noexcept { return (static_cast<unsigned char> (c) & 0xc0) == 0x80; }

            // After a start tag's name: name="value" pairs, then "/>" or ">".
            bool skipAttributes (bool& opens) noexcept
            {
                for (;;)
                {
                    skipSpace();

                    if (skipIf ("/>"))
                        return true;

                    if (*p == '>')
                    {
                        ++p;
                        opens = true;
                        return true;
                    }

                    if (! skipName() || ! skipSpaceThen ('='))
                        return false;

                    skipSpace();

                    if ((*p != '"' && *p != '\'') || ! skipQuoted())
                        return false;
                }
            }

            const char* start;
            const char* p;
            std::vector<Cut>* cuts;
        };

        // The text with the given byte ranges left out.
        inline juce::String withoutCuts (const char* text, size_t numBytes, const std::vector<Cut>& cuts)
        {
            juce::MemoryOutputStream kept (numBytes);
            size_t from = 0;

            for (const auto& cut : cuts)
            {
                kept.write (text + from, cut.start - from);
                from = cut.end;
            }

            kept.write (text + from, numBytes - from);
            return kept.toUTF8();
        }
    } // namespace detail

    /** Drops the text of every element that also has child elements. */
    inline void removeTextBetweenElements (juce::XmlElement& root)
    {
        std::vector<juce::XmlElement*> unvisited { &root };

        while (! unvisited.empty())
        {
            auto* element = unvisited.back();
            unvisited.pop_back();
            bool hasElements = false;

            for (auto* child : element->getChildIterator())
            {
                if (! child->isTextElement())
                {
                    hasElements = true;
                    unvisited.push_back (child);
                }
            }

            if (hasElements)
                element->deleteAllTextElements();
        }
    }

    /** True when no element of the text is nested deeper than maxDepth and
        the text holds nothing the scan refuses (see above).
    */
    inline bool isNestingWithin (const juce::String& text, int maxDepth = maxNestingDepth)
    {
        return detail::Scanner (text.toRawUTF8()).isWithin (maxDepth);
    }

    /** juce::parseXML for outside text, every attribute value cut to its
        first maxAttributeLength characters; null when the text is refused or
        does not parse.
    */
    inline std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        const auto* raw = text.toRawUTF8();
        std::vector<detail::Cut> cuts;

        if (! detail::Scanner (raw, &cuts).isWithin (maxNestingDepth))
            return {};

        auto xml = juce::parseXML (cuts.empty() ? text : detail::withoutCuts (raw, std::strlen (raw), cuts));

        if (xml != nullptr)
            removeTextBetweenElements (*xml);

        return xml;
    }

    enum class FileText
    {
        missing,
        refused,
        read
    };

    /** Reads a file that arrives from outside as text, as JUCE's readers
        would decode it, when it is a regular file of at most maxBytes.
        Anything else at the path is refused without reading it: a FIFO
        blocks its reader until something writes to it, a device such as
        /dev/zero never ends, and a file that keeps growing is cut off at
        maxBytes + 1 and refused. Nothing at the path (or a link to nothing)
        is missing.
    */
    inline FileText readFile (const juce::File& file, size_t maxBytes, juce::String& text)
    {
        text = {};
        juce::MemoryBlock data (maxBytes + 1);
        size_t size = 0;

#if JUCE_WINDOWS
        if (! file.exists())
            return FileText::missing;

        if (! file.existsAsFile() || file.getSize() > (juce::int64) maxBytes)
            return FileText::refused;

        juce::FileInputStream in (file);

        if (! in.openedOk())
            return FileText::refused;

        size = (size_t) in.read (data.getData(), (int) data.getSize());
#else
        const auto path = file.getFullPathName();
        struct stat status;

        if (path.isEmpty() || ::stat (path.toRawUTF8(), &status) != 0)
            return (path.isEmpty() || errno == ENOENT || errno == ENOTDIR) ? FileText::missing : FileText::refused;

        if (! S_ISREG (status.st_mode) || status.st_size > (off_t) maxBytes)
            return FileText::refused;

        // Not blocking, and looked at again once open, in case something
        // else took the file's place in between.
        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        if (fd < 0)
            return FileText::refused;

        bool regular = ::fstat (fd, &status) == 0 && S_ISREG (status.st_mode);

        while (regular && size < data.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (data.getData()) + size, data.getSize() - size);

            if (got > 0)
                size += (size_t) got;
            else if (got == 0)
                break;
            else if (errno != EINTR)
                regular = false;
        }

        ::close (fd);

        if (! regular)
            return FileText::refused;
#endif

        if (size > maxBytes)
            return FileText::refused;

        text = juce::String::createStringFromData (data.getData(), (int) size);
        return FileText::read;
    }

    /** The same for a file (a preset): a regular file of at most
        maxFileBytes, read as readFile reads it; nothing for anything else.
    */
    inline std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
    {
        juce::String text;

        if (readFile (file, (size_t) maxFileBytes, text) != FileText::read)
            return {};

        return parse (text);
    }

    /** True when the data starts with the magic number of JUCE's binary XML
        form (juce::AudioProcessor::copyXmlToBinary), taken from a block JUCE
        wrote.
    */
    inline bool isBinaryXml (const void* data, int sizeInBytes)
    {
        static const auto magic = []
        {
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("a"), block);
            return juce::ByteOrder::littleEndianInt (block.getData());
        }();

        return data != nullptr && sizeInBytes > 8 && juce::ByteOrder::littleEndianInt (data) == magic;
    }

    /** Any text in JUCE's binary XML form: the magic number, the text's
        length in bytes, the text in UTF-8 and a terminating zero, as
        juce::AudioProcessor::copyXmlToBinary stores an element's text.
    */
    inline juce::MemoryBlock binaryOfText (const juce::String& text)
    {
        // JUCE's header taken from a block of its own, so that the number is
        // not copied here.
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("a"), block);
        block.setSize (8);

        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.getNumBytesAsUTF8());
        block.copyFrom (&length, 4, sizeof (length));
        block.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        return block;
    }

    /** The text juce::AudioProcessor::getXmlFromBinary would parse: what
        follows the 8-byte header of JUCE's binary XML form (the magic number
        and the text's length). Empty when there is none.
    */
    inline juce::String textOfBinary (const void* data, int sizeInBytes)
    {
        if (! isBinaryXml (data, sizeInBytes))
            return {};

        const auto* bytes = static_cast<const char*> (data);
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (length <= 0)
            return {};

        return juce::String::fromUTF8 (bytes + 8, juce::jmin (sizeInBytes - 8, length));
    }

    /** juce::AudioProcessor::getXmlFromBinary for outside data; null when the
        text is refused or there is no state.
    */
    inline std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes)
    {
        return parse (textOfBinary (data, sizeInBytes));
    }
} // namespace CvOutsideXml
