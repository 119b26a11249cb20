#include "framework/processor/CvOutsideXml.h"
#include "tests/support/CvStateTexts.h"

#include <gtest/gtest.h>

namespace
{
    int elementDepth (const juce::XmlElement& element)
    {
        int deepest = 0;

        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                deepest = juce::jmax (deepest, elementDepth (*child));

        return deepest + 1;
    }

    // A chain of elements, each with attributes and text that JUCE's writer
    // has to escape, and a self-closed leaf at the bottom.
    std::unique_ptr<juce::XmlElement> makeChain (int depth, juce::Random& random)
    {
        const char* const awkward[] = { "a<b",         "x>y",       "\"quoted\"",
                                        "it's",        "&amp;",     "/>",
                                        "</end>",      "<!-- -->",  "]]>",
                                        "line\nbreak", "tab\there", juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9") };
        auto pick = [&] { return juce::String (awkward[random.nextInt (juce::numElementsInArray (awkward))]); };

        auto root = std::make_unique<juce::XmlElement> ("level1");
        auto* element = root.get();

        for (int level = 2; level <= depth; ++level)
        {
            element->setAttribute ("value", pick());
            element->setAttribute ("other", pick());
            auto* next = element->createNewChildElement ("level" + juce::String (level));

            if (random.nextBool())
                element->createNewChildElement ("sibling")->setAttribute ("value", pick());

            // Last: JUCE's one-line writer fails on an element after text.
            if (random.nextBool())
                element->addTextElement (pick());

            element = next;
        }

        element->setAttribute ("leaf", pick());
        return root;
    }
}

TEST (OutsideXml, TakesWhatJuceWritesUpToTheLimitAndNothingDeeper)
{
    juce::Random random (17);
    const auto limit = CvOutsideXml::maxNestingDepth;

    for (const auto depth : { 1, 2, 5, limit - 1, limit, limit + 1, limit + 10 })
    {
        for (const auto singleLine : { false, true })
        {
            const auto chain = makeChain (depth, random);
            auto format = juce::XmlElement::TextFormat();
            format = singleLine ? format.singleLine().withoutHeader() : format;
            const auto text = chain->toString (format);

            EXPECT_EQ (CvOutsideXml::isNestingWithin (text), depth <= limit)
                << depth << " levels" << (singleLine ? ", one line" : ", with header");

            if (depth <= limit)
            {
                const auto parsed = CvOutsideXml::parse (text);
                ASSERT_NE (parsed, nullptr) << depth << " levels";
                juce::XmlElement expected (*chain);
                CvOutsideXml::removeTextBetweenElements (expected);
                EXPECT_TRUE (parsed->isEquivalentTo (&expected, false)) << depth << " levels";
            }
        }
    }
}

TEST (OutsideXml, TextBetweenElementsIsDropped)
{
    // JUCE's one-line writer fails on this element after text; written
    // again after parsing, it comes out whole.
    const auto parsed = CvOutsideXml::parse ("<a>before<b>only text</b>between<c first=\"a value long enough to wrap\" "
                                             "second=\"another value long enough to wrap\" third=\"3\"/>after</a>");
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getAllSubText(), "only text");

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*parsed, block);
    const auto again = CvOutsideXml::parseBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->isEquivalentTo (parsed.get(), false));
}

TEST (OutsideXml, CountsLevelsAsTheParserNestsThem)
{
    struct Row
    {
        const char* what;
        const char* text;
        bool takenAtTwoLevels;
    };

    // A limit of two levels: <a><b/></a> is taken, <a><b><c/></b></a> is
    // not. Every decoy below would hide the third level from a scan that
    // looked only for tags.
    // clang-format off
    const Row rows[] = {
        { "two levels", "<a><b/><b>text</b></a>", true },
        { "three levels", "<a><b><c/></b></a>", false },
        { "a self-closed third level", "<a><b x=\"1\"><c/></b></a>", false },
        { "declaration, instructions and comments", "<?xml version=\"1.0\"?>\n<?pi?><!-- c --><a><!-- c --><b/></a>", true },
        { "an instruction inside an element", "<a><?pi?>text</a>", false },
        { "references", "<a t=\"&lt;&#60;&#x3C;&quot;\">&amp;&apos;&gt;<b/></a>", true },
        { "\"/>\" inside a value", "<a x=\"/>\"><b y='/>'><c/></b></a>", false },
        { "close tags inside values", "<a x=\"</a>\"><b y='</b>'><c/></b></a>", false },
        { "close tags inside a comment", "<a><!-- </a></a> --><b><c/></b></a>", false },
        { "close tags inside CDATA", "<a><![CDATA[</a></a>]]><b><c/></b></a>", false },
        { "close tags inside an instruction", "<a><?pi </a></a> ?><b><c/></b></a>", false },
        { "stray close tags first", "</x></x></x><a><b><c/></b></a>", false },
        { "a document type with entities", "<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>", false },
        { "an unterminated value", "<a x=\"1><b/></a>", false },
        { "a value without quotes", "<a x=1><b/></a>", false },
        { "a stray quote in a tag", "<a \"><b/></a>", false },
        { "a broken reference", "<a>&broken <b/></a>", false },
        { "an unterminated comment", "<a><!-- <b/></a>", false },
        { "'<' inside a value", "<a x=\"<b>\"/>", false },
    };
    // clang-format on

    for (const auto& row : rows)
        EXPECT_EQ (CvOutsideXml::isNestingWithin (row.text, 2), row.takenAtTwoLevels) << row.what;
}

TEST (OutsideXml, NeverTakesWhatTheParserWouldNestDeeper)
{
    // Markup soup: where the parser makes a tree of it, the tree is never
    // deeper than a scan that took the text allows; and the parser comes
    // back from every text taken (the test would hang otherwise). Mostly
    // tags, so that many texts parse, and every piece that could mislead
    // a scan.
    const char* const pieces[] = { "<a>",      "<b>",    "</a>", "</b>",      "<a/>",  "<a", "<b", ">",        "/>",
                                   " x=\"1\"", " y='2'", "t",    " ",         "&amp;", "\"", "'",  "=",        "&",
                                   ";",        "<!--",   "-->",  "<![CDATA[", "]]>",   "<?", "?>", "<!DOCTYPE" };
    juce::Random random (5);
    int numTaken = 0, numParsed = 0;

    for (int i = 0; i < 100000; ++i)
    {
        juce::String text;

        for (int n = 1 + random.nextInt (30); --n >= 0;)
            text << pieces[random.nextInt (juce::numElementsInArray (pieces))];

        if (random.nextBool())
            text = "<a>" + text + "</a>";

        if (! CvOutsideXml::isNestingWithin (text, 3))
            continue;

        ++numTaken;

        if (const auto parsed = juce::parseXML (text))
        {
            ++numParsed;
            ASSERT_LE (elementDepth (*parsed), 3) << text;
        }
    }

    EXPECT_GT (numParsed, 1000) << "the soup should hold documents (" << numTaken << " taken)";
}

TEST (OutsideXml, BinaryStatesAreLookedAtBeforeTheyAreParsed)
{
    using CvOutsideXml::binaryOfText;

    juce::XmlElement element ("STATE");
    element.setAttribute ("name", "x");
    element.createNewChildElement ("modulation");
    juce::MemoryBlock copied;
    juce::AudioProcessor::copyXmlToBinary (element, copied);
    const auto flat = binaryOfText (element.toString (juce::XmlElement::TextFormat().singleLine()));
    ASSERT_EQ (flat, copied) << "the hand-made form is JUCE's own";

    const auto state = CvOutsideXml::parseBinary (flat.getData(), (int) flat.getSize());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("name"), "x");

    // What overflowed the stack of the thread that loaded it: 30,000 levels.
    const auto deep =
        binaryOfText ("<STATE><modulation>" + CvStateTexts::nestedElements (30000) + "</modulation></STATE>");
    EXPECT_GT (deep.getSize(), 200000u);
    EXPECT_EQ (CvOutsideXml::parseBinary (deep.getData(), (int) deep.getSize()), nullptr);

    const char notBinary[] = "not a state";
    EXPECT_EQ (CvOutsideXml::parseBinary (notBinary, (int) sizeof (notBinary)), nullptr);
    EXPECT_EQ (CvOutsideXml::parseBinary (nullptr, 0), nullptr);
}

// JUCE's parser takes time that grows with the square of a value's length
// in references. Values reach it cut to their first maxAttributeLength
// characters, a reference or a UTF-8 sequence counting as one, whatever
// they are made of; text between tags, which it reads in linear time, stays
// whole.
TEST (OutsideXml, LongValuesAreCutBeforeTheParserSeesThem)
{
    const int limit = CvOutsideXml::maxAttributeLength;
    const juce::String e (juce::CharPointer_UTF8 ("\xc3\xa9"));
    const juce::String keys (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9"));
    auto times = [] (const juce::String& s, int n) { return juce::String::repeatedString (s, n); };

    struct Unit
    {
        const char* what;
        juce::String written, read;
    };

    const Unit units[] = {
        { "ASCII", "a", "a" },
        { "two bytes", e, e },
        { "four bytes", keys, keys },
        { "a named reference", "&amp;", "&" },
        { "a decimal reference", "&#233;", e },
        { "a hexadecimal reference", "&#x1F3B9;", keys },
    };

    for (const auto& unit : units)
    {
        for (const int count : { limit - 1, limit, limit + 1, 1000000 })
        {
            SCOPED_TRACE (juce::String (unit.what) + " x " + juce::String (count));
            const auto value = times (unit.written, count);
            const auto parsed = CvOutsideXml::parse ("<a v=\"" + value + "\" w='after'><b v='" + value + "'/></a>");
            ASSERT_NE (parsed, nullptr);

            const auto expected = times (unit.read, juce::jmin (count, limit));
            EXPECT_TRUE (parsed->getStringAttribute ("v") == expected);
            EXPECT_EQ (parsed->getStringAttribute ("w"), "after");
            ASSERT_NE (parsed->getChildByName ("b"), nullptr);
            EXPECT_TRUE (parsed->getChildByName ("b")->getStringAttribute ("v") == expected);

            const auto text = CvOutsideXml::parse ("<a>" + value + "</a>");
            ASSERT_NE (text, nullptr);
            EXPECT_EQ (text->getAllSubText().length(), count * unit.read.length()) << "text stays whole";
        }
    }
}
