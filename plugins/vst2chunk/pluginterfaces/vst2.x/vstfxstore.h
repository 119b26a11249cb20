// The bank record of the VST 2 chunk format, as JUCE's VST3 client reads and
// writes it to keep its states exchangeable with a VST 2 build of the same
// plug-in: "CcnK", the byte count that follows, "FBCh", the format version,
// the plug-in's unique ID and version, reserved space, then the size of the
// opaque chunk and the chunk itself.
//
// Only what the client uses is declared. Every 32-bit field is stored
// big-endian; the client swaps them itself. The file is included inside the
// client's own namespace, after JUCE's headers, so it includes nothing.

#pragma once

struct fxBank
{
    std::int32_t chunkMagic; // 'CcnK'
    std::int32_t byteSize;   // bytes after this field and chunkMagic
    std::int32_t fxMagic;    // 'FBCh' for an opaque chunk
    std::int32_t version;    // 1 or 2
    std::int32_t fxID;       // the plug-in's unique ID
    std::int32_t fxVersion;  // the plug-in's version
    char reserved[132];      // program count, current program, future use: zero

    union
    {
        struct
        {
            std::int32_t size; // bytes of the chunk
            char chunk[8];     // the chunk runs on past the record
        } data;
    } content;
};

// The client writes the record's first 160 bytes and appends the chunk to
// them; reading, it finds the chunk 160 bytes into the record.
static_assert (offsetof (fxBank, content) == 156, "the chunk size follows 156 bytes of header");
static_assert (sizeof (fxBank) >= 160, "the record holds the 160 bytes the client writes");
