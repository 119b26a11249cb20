#pragma once

#include "framework/processor/CvOptionsFileLocation.h"
#include "framework/processor/CvOutsideXml.h"

// The options file is outside data like a host's state: anything may have
// been left at its place, and every new instance reads it. JUCE's
// PropertiesFile reads it unchecked when it is constructed and reloaded: it
// blocks on a FIFO, overflows the stack on deep nesting, loops for ever on an
// instruction inside an element, takes time quadratic in the number of keys
// and unpacks its compressed binary form without bound. So the file is read
// here first, through the same checks as a host's state, and JUCE is given
// only a file that passed them: one that does not (or another version's file
// of more than maxFileSize) counts as missing, and is removed, so the
// instance starts from the defaults and writes the file anew. JUCE still
// writes the file, in its own XML format, which hosts and older instances
// read. Keys the product does not know are kept: another version of it may
// own them, and the size limit bounds them.
//
// Header only, like the location, for tools that set options before loading
// a plug-in.
namespace CvOptionsFile
{
    // A file with every option of both products takes under 1 kB.
    constexpr size_t maxFileSize = 64 * 1024;

    struct Contents
    {
        CvOutsideXml::FileText status = CvOutsideXml::FileText::missing;
        juce::StringPairArray values { false }; // when read; keys are case-sensitive, as in the file
    };

    /** The keys and values of an options file, read as JUCE reads its XML
        form once the file has passed the checks; refused when it has not or
        is not JUCE's XML properties form.
    */
    inline Contents read (const juce::File& file)
    {
        Contents contents;
        juce::String text;
        contents.status = CvOutsideXml::readFile (file, maxFileSize, text);

        if (contents.status != CvOutsideXml::FileText::read)
            return contents;

        // The first characters decide whether JUCE reads the binary form:
        // only XML (which starts with '<') is ever written.
        const auto xml = text.trimStart().startsWithChar ('<') ? CvOutsideXml::parse (text) : nullptr;

        if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        {
            contents.status = CvOutsideXml::FileText::refused;
            return contents;
        }

        // A value that is itself XML is stored as the element's child.
        const auto singleLine = juce::XmlElement::TextFormat().singleLine().withoutHeader();

        for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = e->getStringAttribute ("name");
            const auto* child = e->getFirstChildElement();

            if (name.isNotEmpty())
                contents.values.set (name,
                                     child != nullptr ? child->toString (singleLine) : e->getStringAttribute ("val"));
        }

        return contents;
    }

    namespace detail
    {
        // True when nothing is left at the path (a folder only goes when
        // empty: what is in it is not the product's).
        inline bool remove (const juce::File& file)
        {
            file.deleteFile();
            return ! file.exists() && ! file.isSymbolicLink();
        }

        inline void take (juce::PropertiesFile& options, const juce::StringPairArray& values)
        {
            const juce::ScopedLock lock (options.getLock());

            for (int i = 0; i < values.size(); ++i)
                options.getAllProperties().set (values.getAllKeys()[i], values.getAllValues()[i]);
        }

        // A file at the former place is read once and moved: its values are
        // written at the new place at once, then it goes, with its folder
        // when nothing else is in it.
        inline void moveFrom (const juce::File& former, juce::PropertiesFile& options)
        {
            const auto contents = read (former);

            if (contents.status == CvOutsideXml::FileText::missing)
                return;

            if (contents.status == CvOutsideXml::FileText::read)
            {
                take (options, contents.values);
                options.setNeedsToBeSaved (true);

                if (! options.saveIfNeeded())
                    return;
            }

            remove (former);
            const auto folder = former.getParentDirectory();

            if (folder.isDirectory() && ! folder.isSymbolicLink())
                folder.deleteFile();
        }
    } // namespace detail

    /** The product's options file, read through the checks; a file moves
        here from the former place when there is none yet.
    */
    inline std::unique_ptr<juce::PropertiesFile> open (const juce::String& productName)
    {
        const auto settings = CvOptionsFileLocation::settingsFor (productName);
        const auto file = CvOptionsFileLocation::fileFor (productName);
        const auto status = read (file).status;

        // What cannot be removed (a folder with something in it) is never
        // read: the options stay at their defaults and are not saved.
        if (status == CvOutsideXml::FileText::refused && ! detail::remove (file))
            return std::make_unique<juce::PropertiesFile> (juce::File(), settings);

        auto options = std::make_unique<juce::PropertiesFile> (file, settings);
        const auto former = CvOptionsFileLocation::formerFileFor (productName);

        // When both places hold a file the new one wins and the former one
        // stays: an older copy of the product still in use keeps its own.
        if (status != CvOutsideXml::FileText::read && former != file)
            detail::moveFrom (former, *options);

        return options;
    }

    /** Takes up what another instance wrote, as PropertiesFile::reload does,
        through the checks; a file refused now changes nothing.
    */
    inline void reload (juce::PropertiesFile& options)
    {
        const auto contents = read (options.getFile());

        if (contents.status == CvOutsideXml::FileText::read)
            detail::take (options, contents.values);
    }
} // namespace CvOptionsFile
