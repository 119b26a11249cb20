// The checks the VST3 client's copy makes before it reads a component state:
// whatever JUCE writes passes, up to the nesting limit, and every size, count
// and name that reaches past the data, or nesting beyond the limit, is
// refused.

#include "plugins/vst3client/CvVst3ClientState.h"
#include "tests/host/CvClientPrivateData.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace
{
    using CvClientPrivateData::bypassTree;
    using CvClientPrivateData::bytesOf;
    using CvClientPrivateData::withPrivateData;

    // The nesting rows are built from this constant, one at the limit and one just past it, so
    // they move with it when it changes.
    constexpr auto limit = CvVst3ClientState::maxNestingDepth;

    // Overloads the shared bytesOf for bytes written by hand. The list holds ints because a value
    // such as 0xff in braces would be a narrowing error where char is signed; the cast then keeps
    // the low eight bits.
    juce::MemoryBlock bytesOf (std::initializer_list<int> bytes)
    {
        juce::MemoryBlock block;

        for (const auto byte : bytes)
        {
            const auto asChar = (char) byte;
            block.append (&asChar, 1);
        }

        return block;
    }

    bool isValueTree (const juce::MemoryBlock& bytes)
    {
        return CvVst3ClientState::isValueTree (bytes.getData(), bytes.getSize());
    }

    // An array holding an array, and so on, numArrays deep.
    juce::var nestedArrays (int numArrays)
    {
        // The innermost value is no array, so 0 gives a plain 42 and 2 gives [[42, "x"], "x"]. The
        // "x" after each inner array makes a reader carry on at the right byte once that array
        // ends.
        juce::var value (42);

        for (int i = 0; i < numArrays; ++i)
            value = juce::Array<juce::var> { value, "x" };

        return value;
    }

    // A tree with numLevels levels of children (the root is the first).
    juce::ValueTree nestedTrees (int numLevels)
    {
        // The tree grows from the leaf up. The leaf is already one level, so the loop starts at 1
        // and wraps it numLevels - 1 times.
        juce::ValueTree leaf ("level");
        leaf.setProperty ("depth", numLevels, nullptr);

        for (int i = 1; i < numLevels; ++i)
        {
            juce::ValueTree parent ("level");
            parent.appendChild (leaf, nullptr);
            // A ValueTree is a handle to a shared node, so this only points leaf at the new
            // parent, which keeps the old leaf as its child.
            leaf = parent;
        }

        return leaf;
    }

    // Puts the value between another property and a child, so a reader that misjudges where the
    // value ends also misreads what follows.
    juce::ValueTree withValue (const juce::var& value)
    {
        juce::ValueTree tree ("JUCEPrivateData");
        tree.setProperty ("Bypass", true, nullptr);
        tree.setProperty ("value", value, nullptr);
        tree.appendChild (juce::ValueTree ("child"), nullptr);
        return tree;
    }

    // Every kind of value JUCE writes, children, and arrays in arrays.
    juce::ValueTree richTree()
    {
        // The explicit size keeps the leading zero byte and leaves out the literal's own
        // terminator.
        juce::MemoryBlock binary ("\0\1\2\3", 4);
        // The cast applies before the shift, which makes 2^40, a number that needs more than 32
        // bits.
        auto tree = withValue (juce::Array<juce::var> { 1, (juce::int64) 1 << 40, 0.5, true, false, "text",
                                                        juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9")), "",
                                                        binary, juce::MemoryBlock(), juce::var(),
                                                        juce::var::undefined(), nestedArrays (2) });
        // getChild returns a handle to the same node, so the grandchild ends up in the tree
        // returned below.
        tree.getChild (0).appendChild (bypassTree (false), nullptr);
        return tree;
    }
}

// Trees and arrays draw on one nesting limit. The tree that holds the value takes a level itself,
// so limit - 1 arrays inside it still pass and limit arrays do not, while plain children may go to
// limit levels counting the root.
TEST (Vst3ClientState, TakesTheTreesJuceWritesUpToTheNestingLimit)
{
    // clang-format off
    const std::vector<std::tuple<const char*, juce::ValueTree, bool>> trees {
        { "the bypass on",                     bypassTree (true),                           true },
        { "the bypass off",                    bypassTree (false),                          true },
        { "no properties",                     juce::ValueTree ("JUCEPrivateData"),         true },
        { "every kind of value",               richTree(),                                  true },
        { "arrays to the limit",               withValue (nestedArrays (limit - 1)),        true },
        { "arrays one level past it",          withValue (nestedArrays (limit)),            false },
        { "children to the limit",             nestedTrees (limit),                         true },
        { "children one level past it",        nestedTrees (limit + 1),                     false },
    };
    // clang-format on

    for (const auto& [what, tree, taken] : trees)
        EXPECT_EQ (isValueTree (bytesOf (tree)), taken) << what;
}

// A tree must fill its data exactly: every shorter prefix, from zero bytes to one byte less than
// the whole, is refused, and so is a single byte more.
TEST (Vst3ClientState, RefusesATreeCutShortOrFollowedByMore)
{
    const auto whole = bytesOf (richTree());
    // Without this, the refusals below could come from something in the tree itself and prove
    // nothing about its length.
    ASSERT_TRUE (isValueTree (whole));

    for (size_t size = 0; size < whole.getSize(); ++size)
        EXPECT_FALSE (CvVst3ClientState::isValueTree (whole.getData(), size)) << size << " of " << whole.getSize();

    auto longer = whole;
    longer.append ("\0", 1);
    EXPECT_FALSE (isValueTree (longer));
}

// The first row reads: type "t", one property (1, 1), name "b", a value of size 1 (1, 1) with
// marker 2 for true, and no children, as a zero count is a single 0 byte. Most other rows bend
// such a tree in one place. In the array row the size 9 covers the marker, the count (1, 2) and
// two values of three bytes each: 1 + 2 + 3 + 3. A count of 3 then runs out of body, and a count
// of 1 leaves three bytes over; both are refused.
TEST (Vst3ClientState, RefusesSizesCountsAndNamesThatLie)
{
    // Trees written byte by byte: a type, its property count, each property's
    // name and value, then its child count. A count is the number of its
    // bytes (the top bit for a negative one), then the bytes, low first. A
    // value is its size, a marker (1 int, 2 true, 3 false, 5 string, 7 array)
    // and a body of that size less one.
    // clang-format off
    const std::vector<std::tuple<const char*, juce::MemoryBlock, bool>> trees {
        { "as JUCE writes it",                 bytesOf ({ 't', 0, 1, 1, 'b', 0, 1, 1, 2, 0 }),                           true },
        { "more properties than are there",    bytesOf ({ 't', 0, 1, 3, 'b', 0, 1, 1, 2, 0 }),                           false },
        { "property count in the billions",    bytesOf ({ 't', 0, 4, 0xff, 0xff, 0xff, 0x7f, 'b', 0, 1, 1, 2, 0 }),      false },
        { "a negative property count",         bytesOf ({ 't', 0, 0x81, 1, 'b', 0, 1, 1, 2, 0 }),                        false },
        { "a count of more than four bytes",   bytesOf ({ 't', 0, 5, 1, 0, 0, 0, 0, 'b', 0, 1, 1, 2, 0 }),               false },
        { "a count cut short",                 bytesOf ({ 't', 0, 2, 1 }),                                               false },
        { "more children than are there",      bytesOf ({ 't', 0, 0, 1, 2, 'c', 0, 0, 0 }),                              false },
        { "child count in the billions",       bytesOf ({ 't', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f, 'c', 0, 0, 0 }),         false },
        { "an empty type",                     bytesOf ({ 0, 0, 0 }),                                                    false },
        { "an empty child type",               bytesOf ({ 't', 0, 0, 1, 1, 0, 0, 0, 0 }),                                false },
        { "an empty property name",            bytesOf ({ 't', 0, 1, 1, 0, 1, 1, 2, 0 }),                                false },
        { "a type without its zero byte",      bytesOf ({ 't', 'y', 'p', 'e' }),                                         false },
        { "a value longer than what is left",  bytesOf ({ 't', 0, 1, 1, 'b', 0, 1, 9, 5, 'a', 'b', 0 }),                 false },
        { "a value size in the billions",      bytesOf ({ 't', 0, 1, 1, 'b', 0, 4, 0xff, 0xff, 0xff, 0x7f, 5, 0 }),      false },
        { "an int of two bytes",               bytesOf ({ 't', 0, 1, 1, 'b', 0, 1, 3, 1, 7, 0, 0 }),                     false },
        { "a marker JUCE does not write",      bytesOf ({ 't', 0, 1, 1, 'b', 0, 1, 1, 10, 0 }),                          false },
        { "an array as JUCE writes it",        bytesOf ({ 't', 0, 1, 1, 'b', 0, 1, 9, 7, 1, 2, 1, 1, 2, 1, 1, 3, 0 }),   true },
        { "an array longer than its body",     bytesOf ({ 't', 0, 1, 1, 'b', 0, 1, 9, 7, 1, 3, 1, 1, 2, 1, 1, 3, 0 }),   false },
        { "an array short of its body",        bytesOf ({ 't', 0, 1, 1, 'b', 0, 1, 9, 7, 1, 1, 1, 1, 2, 1, 1, 3, 0 }),   false },
        { "array length in the billions",      bytesOf ({ 't', 0, 1, 1, 'b', 0, 1, 6, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0 }), false },
    };
    // clang-format on

    for (const auto& [what, bytes, taken] : trees)
        EXPECT_EQ (isValueTree (bytes), taken) << what;
}

// Here the tree sits inside a whole component state: the plug-in's state, eight bytes, the tree,
// its size as 64 bits, then the identifier. As the size comes after the tree, the tree's start is
// found by counting back from it, and a false size would point before the data. A state without
// the identifier passes, and so does one whose private tree is empty, although isValueTree refuses
// zero bytes.
TEST (Vst3ClientState, TakesAStateOnlyWhenItsPrivateDataFits)
{
    const juce::MemoryBlock pluginState ("VC2!plug-in state", 17);
    const auto tree = bytesOf (bypassTree (true));
    // This is the largest size that still starts within the data. One more would start the tree a
    // byte before the block, which is the row "a size one past the start".
    const auto inFront = pluginState.getSize() + 8 + tree.getSize(); // everything before the tree's size
    // The wrapping around this tree is sound, so its refusal shows that the tree itself is checked
    // too, not only its size.
    const auto tooDeep = bytesOf (nestedTrees (limit + 1));

    // As the client writes it, but with four bytes in front of the tree
    // where it puts eight.
    const auto shortOfRoom = bytesOf (
        [&] (auto& out)
        {
            // writeInt puts down four bytes, so the tree starts at offset 4. Its size is true and
            // fits the data, but stepping back eight bytes from the tree would leave the block.
            out.writeInt (0);
            out << tree;
            out.writeInt64 ((juce::int64) tree.getSize());
            out << CvVst3ClientState::privateDataIdentifier;
        });

    // clang-format off
    const std::vector<std::tuple<const char*, juce::MemoryBlock, bool>> states {
        { "the plug-in's state alone",         pluginState,                                                     true },
        { "with the client's private data",    withPrivateData (pluginState, tree),                             true },
        { "with no private data",              withPrivateData (pluginState, {}),                               true },
        { "private data and nothing in front", withPrivateData ({}, tree),                                      true },
        { "no room for the eight bytes",       shortOfRoom,                                                     false },
        { "a size one past the start",         withPrivateData (pluginState, tree, (juce::uint64) inFront + 1), false },
        { "a size in the billions",            withPrivateData (pluginState, tree, 0x7fffffff),                 false },
        { "a size of all ones",                withPrivateData (pluginState, tree, ~(juce::uint64) 0),          false },
        { "private data nested too deep",      withPrivateData (pluginState, tooDeep),                          false },
    };
    // clang-format on

    for (const auto& [what, state, taken] : states)
        EXPECT_EQ (CvVst3ClientState::isReadable (state.getData(), (int) state.getSize()), taken) << what;

    // An empty state counts as readable, even with a null pointer.
    EXPECT_TRUE (CvVst3ClientState::isReadable (nullptr, 0)) << "nothing";
    // The size is a signed int, so negative values can arrive. The pointer is valid here, which
    // leaves the size as the only ground for refusal.
    EXPECT_FALSE (CvVst3ClientState::isReadable (pluginState.getData(), -1)) << "a negative size";
    // The lowest int has no positive counterpart, so a check that negates the size or subtracts
    // from it could overflow where -1 would not.
    EXPECT_FALSE (CvVst3ClientState::isReadable (pluginState.getData(), (int) 0x80000000)) << "a size of -2^31";
}
