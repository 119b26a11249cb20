#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// What JUCE's VST3 client reads of a component state before the plug-in sees
// it. The client appends its own private data to the plug-in's state: eight
// zero bytes, the host bypass as a juce::ValueTree in its binary form, the
// tree's size (64 bits, little endian) and "JUCEPrivateData". On a restore it
// reads all of that by the sizes and counts the state itself gives, and the
// VST 2 chunk form in front of it by the chunk size the bank record gives:
// a damaged or crafted project sends it past the end of the data, into a
// recursion as deep as the data is long, or round a loop billions of times.
//
// The client's copy asks isReadable before it reads anything: every size and
// count is checked against what is left of the data, and nesting is refused
// beyond a small depth. A state that fails is refused whole, as a state the
// plug-in cannot read is, so the instance keeps everything it had.
//
// Plain C++ on bytes: the client's copy includes it before JUCE, and the
// checks follow the binary forms, not JUCE's readers (which trust them).
namespace CvVst3ClientState
{
    // JUCE writes one tree with one property; anything nested deeper than
    // this, counting each tree and each array as a level, is not its state.
    constexpr int maxNestingDepth = 8;

    constexpr const char* privateDataIdentifier = "JUCEPrivateData";

    namespace detail
    {
        // Markers of juce::var's binary form (var::writeToStream).
        enum VarMarker : unsigned char
        {
            intMarker = 1,
            trueMarker = 2,
            falseMarker = 3,
            doubleMarker = 4,
            stringMarker = 5,
            int64Marker = 6,
            arrayMarker = 7,
            binaryMarker = 8,
            undefinedMarker = 9
        };

        class Reader
        {
        public:
            Reader (const unsigned char* data, std::size_t size) noexcept
                : p (data),
                  end (data + size)
            {
            }

            std::size_t left() const noexcept { return (std::size_t) (end - p); }
            bool isAtEnd() const noexcept { return p == end; }

            bool skip (std::size_t numBytes) noexcept
            {
                if (numBytes > left())
                    return false;

                p += numBytes;
                return true;
            }

            // A ValueTree's type or a property's name: not empty, and ended
            // by a zero byte inside the data.
            bool skipName() noexcept
            {
                const auto* terminator = static_cast<const unsigned char*> (std::memchr (p, 0, left()));

                if (terminator == nullptr || terminator == p)
                    return false;

                p = terminator + 1;
                return true;
            }

            // OutputStream::writeCompressedInt, used for sizes and counts
            // only, so a negative value is refused along with a broken one.
            bool readCount (std::size_t& count) noexcept
            {
                if (left() == 0)
                    return false;

                const auto head = *p++;
                const auto numBytes = (std::size_t) (head & 0x7f);

                if (numBytes > 4 || numBytes > left())
                    return false;

                std::uint32_t value = 0;

                for (std::size_t i = 0; i < numBytes; ++i)
                    value |= (std::uint32_t) p[i] << (8 * i);

                p += numBytes;

                if (value > 0x7fffffffu || ((head & 0x80) != 0 && value != 0))
                    return false;

                count = value;
                return true;
            }

            // ValueTree::writeToStream at the given level (the root is 1).
            bool skipTree (int level) noexcept
            {
                if (level > maxNestingDepth || ! skipName())
                    return false;

                // A property is at least a one-letter name, its zero byte
                // and a one-byte value; a child at least a one-letter type,
                // its zero byte and its two counts.
                std::size_t numProperties = 0;

                if (! readCount (numProperties) || numProperties > left() / 3)
                    return false;

                for (std::size_t i = 0; i < numProperties; ++i)
                    if (! skipName() || ! skipVar (level))
                        return false;

                std::size_t numChildren = 0;

                if (! readCount (numChildren) || numChildren > left() / 4)
                    return false;

                for (std::size_t i = 0; i < numChildren; ++i)
                    if (! skipTree (level + 1))
                        return false;

                return true;
            }

            // var::writeToStream: its size, then a marker and a body of that
            // size less one. The reader takes numbers and arrays by their
            // marker alone, so the body must be what the marker says.
            bool skipVar (int level) noexcept
            {
                std::size_t numBytes = 0;

                if (! readCount (numBytes) || numBytes > left())
                    return false;

                if (numBytes == 0)
                    return true;

                const auto marker = *p++;
                const auto bodySize = numBytes - 1;

                switch (marker)
                {
                    case intMarker:
                        return bodySize == 4 && skip (bodySize);
                    case int64Marker:
                    case doubleMarker:
                        return bodySize == 8 && skip (bodySize);
                    case trueMarker:
                    case falseMarker:
                    case undefinedMarker:
                        return bodySize == 0;
                    case stringMarker:
                    case binaryMarker:
                        return skip (bodySize);
                    case arrayMarker:
                        return level < maxNestingDepth && skipArray (bodySize, level + 1);
                    default:
                        return false;
                }
            }

        private:
            // Its element count, then exactly that many values, each at
            // least one byte, filling the body.
            bool skipArray (std::size_t bodySize, int level) noexcept
            {
                Reader body (p, bodySize);
                p += bodySize;
                std::size_t numElements = 0;

                if (! body.readCount (numElements) || numElements > body.left())
                    return false;

                for (std::size_t i = 0; i < numElements; ++i)
                    if (! body.skipVar (level))
                        return false;

                return body.isAtEnd();
            }

            const unsigned char* p;
            const unsigned char* end;
        };

        inline std::uint64_t littleEndian64 (const unsigned char* bytes) noexcept
        {
            std::uint64_t value = 0;

            for (int i = 0; i < 8; ++i)
                value |= (std::uint64_t) bytes[i] << (8 * i);

            return value;
        }
    } // namespace detail

    /** True when the data is exactly one ValueTree in JUCE's binary form,
        nested no deeper than maxNestingDepth, with every size and count
        inside the data.
    */
    inline bool isValueTree (const void* data, std::size_t size) noexcept
    {
        if (data == nullptr || size == 0)
            return false;

        detail::Reader reader (static_cast<const unsigned char*> (data), size);
        return reader.skipTree (1) && reader.isAtEnd();
    }

    /** True when the client may read the state as it stands: a size of at
        least zero, and private data at its end (when it has any) whose size
        leaves room for everything in front of it and whose tree is sound.
    */
    inline bool isReadable (const void* data, int size) noexcept
    {
        if (size == 0)
            return true;

        if (data == nullptr || size < 0)
            return false;

        const auto* bytes = static_cast<const unsigned char*> (data);
        const auto length = (std::size_t) size;
        const auto identifierLength = std::strlen (privateDataIdentifier);

        if (length < identifierLength + 8
            || std::memcmp (bytes + length - identifierLength, privateDataIdentifier, identifierLength) != 0)
            return true; // the plug-in's state alone

        // In front of the tree's size: the tree, and the eight bytes the
        // client puts before it.
        const auto sizeAt = length - identifierLength - 8;
        const auto treeSize = detail::littleEndian64 (bytes + sizeAt);

        if (sizeAt < 8 || treeSize > sizeAt - 8)
            return false;

        return treeSize == 0 || isValueTree (bytes + sizeAt - treeSize, (std::size_t) treeSize);
    }

    /** True when the data begins as one of the VST 2 chunk forms the client
        reads (a "VstW" header, a "CcnK" bank record, a whole .vstpreset
        file), which are never the plug-in's own state.
    */
    inline bool isChunkForm (const void* data, int size) noexcept
    {
        if (data == nullptr || size < 4)
            return false;

        for (const auto* magic : { "VstW", "CcnK", "VST3" })
            if (std::memcmp (data, magic, 4) == 0)
                return true;

        return false;
    }
} // namespace CvVst3ClientState
