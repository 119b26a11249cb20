#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <functional>
#include <optional>

// The private data JUCE's VST3 client writes after the plug-in's own state,
// built byte for byte, for tests that hand the client states it wrote or
// crafted ones.
namespace CvClientPrivateData
{
    inline juce::MemoryBlock bytesOf (const std::function<void (juce::MemoryOutputStream&)>& write)
    {
        juce::MemoryOutputStream out;
        write (out);
        return out.getMemoryBlock();
    }

    inline juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
    {
        return bytesOf ([&] (auto& out) { tree.writeToStream (out); });
    }

    // What the client keeps there: the host bypass.
    inline juce::ValueTree bypassTree (bool bypassed)
    {
        juce::ValueTree tree ("JUCEPrivateData");
        tree.setProperty ("Bypass", bypassed, nullptr);
        return tree;
    }

    // The plug-in's state with the private data after it, as the client
    // appends it: eight zero bytes, the tree, the tree's size (64 bits,
    // little endian; claimedTreeSize when given, true or not) and the
    // identifier.
    inline juce::MemoryBlock withPrivateData (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& tree,
                                              std::optional<juce::uint64> claimedTreeSize = {})
    {
        return bytesOf (
            [&] (auto& out)
            {
                out << pluginState;
                out.writeInt64 (0);
                out << tree;
                out.writeInt64 ((juce::int64) claimedTreeSize.value_or (tree.getSize()));
                out << "JUCEPrivateData";
            });
    }
} // namespace CvClientPrivateData
