#pragma once

#include <juce_core/juce_core.h>

// XML text as the products write it, for preset files and host states alike:
// JUCE's writer, except that characters beyond ASCII are written as
// themselves in UTF-8 instead of as numeric references. JUCE's parser reads
// both forms to the same element, so what is written here reads back the
// same in every build, while a name such as "Ärger" costs its own bytes
// rather than a reference per character, each of which the parser appends
// to all of the value read so far.
namespace CvXmlText
{
    /** The element as text in the given format. */
    juce::String toText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format);

    /** Writes the element as juce::XmlElement::writeTo does: into a temporary
        file beside the target, swapped in only when every byte reached the
        disk. False when anything failed; the old file is then whole.
    */
    bool writeToFile (const juce::XmlElement& element, const juce::File& file,
                      const juce::XmlElement::TextFormat& format);

    /** The element in JUCE's binary XML form, on one line, as
        juce::AudioProcessor::copyXmlToBinary stores it.
    */
    juce::MemoryBlock toBinary (const juce::XmlElement& element);
} // namespace CvXmlText
