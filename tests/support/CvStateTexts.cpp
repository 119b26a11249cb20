#include "tests/support/CvStateTexts.h"

juce::String CvStateTexts::nestedElements (int depth)
{
    return juce::String::repeatedString ("<x>", depth) + juce::String::repeatedString ("</x>", depth);
}

juce::MemoryBlock CvStateTexts::toBinaryXml (const juce::String& text)
{
    // JUCE's header (a magic number, then the text's length) taken from a
    // state of its own, so that the number is not copied here.
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("a"), block);
    block.setSize (8);

    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.getNumBytesAsUTF8());
    block.copyFrom (&length, 4, sizeof (length));
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return block;
}
