/*
 * Tests the distributor's toolbar, the search for a product's manual, and the reading of the
 * program folder that this search starts from. Nothing is really opened: the toolbar's callbacks
 * and the manual's opener are replaced by functions that record what they are given. The registry
 * is replaced too, by a function that returns prepared values byte for byte, so its rules can be
 * checked on a system without one. A failed read travels on as the text "Error", which the manual
 * lookup must refuse as a folder.
 */
#include "framework/editor/CvHvToolbar.h"
#include "tools/edittest/CvTestEditorProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // What the toolbar would open, recorded instead of opened.
    struct Toolbar : public ::testing::Test
    {
        // Both callbacks are replaced before a test can click anything, so web pages and the
        // manual end up in one list, in the order they were asked for.
        Toolbar()
        {
            toolbar.openWebPage = [this] (const juce::URL& page) { opened.add (page.toString (false)); };
            toolbar.openManual = [this] { opened.add ("manual"); };
            toolbar.setBounds (0, 0, 400, 24);
        }

        // Declared before the toolbar, which receives its address: the processor is built first
        // and destroyed last.
        CvTestEditorProcessor processor;
        CvHvToolbar toolbar { &processor };
        juce::StringArray opened;
    };

    TEST (CvHvToolbar, SlugsAreLowerCaseWithoutBlanks)
    {
        // Blanks turn into underscores and are not dropped; the slug becomes the last part of the
        // product and download addresses.
        EXPECT_EQ (CvHvToolbar::getProductSlug ("Corvane Kestrum"), "corvane_kestrum");
        EXPECT_EQ (CvHvToolbar::getProductSlug ("Corvane Pendrel"), "corvane_pendrel");
    }

    TEST_F (Toolbar, BuildsTheDistributorsAddressesAndItsMenu)
    {
        EXPECT_EQ (toolbar.mainPage.toString (false), "https://halvoran.example/");
        EXPECT_EQ (toolbar.productPage.toString (false), "https://halvoran.example/plugins/corvane_edittest");
        EXPECT_EQ (toolbar.downloadsPage.toString (false), "https://halvoran.example/downloads/corvane_edittest");

        juce::StringArray entries;

        for (juce::PopupMenu::MenuItemIterator it (toolbar.getMenu()); it.next();)
        {
            const auto& item = it.getItem();
            // Each entry becomes its ID and text, and a separator becomes "-", so a single
            // comparison covers IDs, texts and order.
            entries.add (item.isSeparator ? "-" : juce::String (item.itemID) + " " + item.text);
        }

        EXPECT_EQ (entries.joinIntoString ("|"),
                   "1 Open Manual...|-|2 Product Info...|3 Download Updates...|4 Halvoran Website...");
    }

    TEST_F (Toolbar, MenuEntriesAndTheLogoOpenTheirPages)
    {
        // 0 is what a popup menu reports when it is dismissed, and it must open nothing: five
        // results give four entries, and the fifth comes from the logo.
        for (int result : { 1, 2, 3, 4, 0 })
            toolbar.menuItemChosen (result);

        toolbar.getLogoButton().triggerClick();
        // triggerClick() only posts a message, so the click is not handled until the message loop
        // has run for a moment.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        EXPECT_EQ (opened.joinIntoString ("|"),
                   "manual|https://halvoran.example/plugins/corvane_edittest"
                   "|https://halvoran.example/downloads/corvane_edittest|https://halvoran.example/"
                   "|https://halvoran.example/");
    }

    TEST_F (Toolbar, IsABlackStripWithTheLogoLeftAndTheMenuRight)
    {
        // The logo's box ends at y 25 and the menu button runs from -2 to 30, both past the
        // strip's height of 24. The areas searched for light pixels below are therefore cut to fit
        // the image.
        EXPECT_EQ (toolbar.getLogoButton().getBounds(), juce::Rectangle<int> (3, 1, 134, 24));
        EXPECT_EQ (toolbar.getMenuButton().getBounds(), juce::Rectangle<int> (368, -2, 25, 32));
        EXPECT_FALSE (toolbar.getMenuButton().getWantsKeyboardFocus());

        const auto image = toolbar.createComponentSnapshot (toolbar.getLocalBounds());
        // x 250 lies between the logo, which ends at 137, and the menu button, which starts at
        // 368.
        EXPECT_EQ (image.getPixelAt (250, 12).getARGB(), 0xff000000u) << "the strip";

        // The word mark and the menu bars are drawn in light ink.
        auto brightest = [&image] (juce::Rectangle<int> area)
        {
            float b = 0.0f;

            for (int x = area.getX(); x < area.getRight(); ++x)
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    b = juce::jmax (b, image.getPixelAt (x, y).getBrightness());

            return b;
        };

        EXPECT_GT (brightest ({ 3, 1, 134, 23 }), 0.6f) << "logo";
        EXPECT_GT (brightest ({ 368, 0, 25, 24 }), 0.6f) << "menu button";
    }

    //==============================================================================
    struct ManualFolder : public ::testing::Test
    {
        // Builds a real folder tree with a small file in the manual's place, as the lookup works
        // on the file system.
        ManualFolder()
        {
            root.createDirectory();
            manual.getParentDirectory().createDirectory();
            manual.replaceWithText ("%PDF-1.4");
        }

        ~ManualFolder() override { root.deleteRecursively(); }

        // The opener records the path and reports success, so a result of false means that the
        // lookup gave up before calling it.
        bool open (const juce::String& programFolder)
        {
            return openProductManual ("Corvane Kestrum", programFolder,
                                      [this] (const juce::File& file)
                                      {
                                          openedFiles.add (file.getFullPathName());
                                          return true;
                                      });
        }

        // Must stay above the manual's path, which is initialised from it. The random name keeps
        // test runs at the same time out of each other's folders.
        juce::File root {
            juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("manual-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()))
        };
        juce::File manual { root.getChildFile ("Halvoran/Corvane Kestrum/Corvane Kestrum Manual.pdf") };
        juce::StringArray openedFiles;
    };

    TEST_F (ManualFolder, OpensTheManualOnlyWhenItIsThere)
    {
        EXPECT_TRUE (open (root.getFullPathName()));
        EXPECT_EQ (openedFiles, juce::StringArray (manual.getFullPathName()));

        manual.deleteFile();
        EXPECT_FALSE (open (root.getFullPathName())) << "deleted";

        // A check that something exists at this path would pass here; the lookup must ask for a
        // file.
        manual.createDirectory();
        EXPECT_FALSE (open (root.getFullPathName())) << "a folder of the manual's name";

        EXPECT_FALSE (open ("Error")) << "a failed registry read";
        // Four calls, but the opener ran only for the first.
        EXPECT_EQ (openedFiles.size(), 1);
    }

    TEST (CvProductManual, LiesInTheDistributorsFolderUnderTheProgramFolder)
    {
        EXPECT_EQ (getProductManualFile ("/opt", "Corvane Pendrel").getFullPathName(),
                   "/opt/Halvoran/Corvane Pendrel/Corvane Pendrel Manual.pdf");
        // An empty File stands for "no manual", both for a failed folder read and for a product
        // name that holds path separators.
        EXPECT_EQ (getProductManualFile ("Error", "Corvane Pendrel"), juce::File());
        EXPECT_EQ (getProductManualFile ("/opt", "../etc"), juce::File()) << "a name is never a path";
#if ! JUCE_WINDOWS
        EXPECT_EQ (getProgramFilesFolder(), "/opt");
#endif
    }

    //==============================================================================
    // The registry stand-in: each value name gives a status, a type and UTF-16 text.
    struct FakeValue
    {
        CvRegistryValue::Status status;
        juce::uint32 type;
        juce::String text;
        // Registry strings may be stored without their closing zero; false leaves it out of the
        // data.
        bool terminated = true;
    };

    // Turns a table entry into what a registry read would deliver. The data stays empty unless the
    // status is readOk.
    CvRegistryValue make (const FakeValue& fake)
    {
        CvRegistryValue value;
        value.status = fake.status;
        value.type = fake.type;

        if (fake.status == CvRegistryValue::readOk)
        {
            const auto utf16 = fake.text.toUTF16();
            const auto* units = utf16.getAddress();

            // Includes the closing zero when asked to. length() counts a surrogate pair once, so
            // the test texts must consist of characters that take a single unit.
            for (size_t i = 0; i < utf16.length() + (fake.terminated ? 1 : 0); ++i)
            {
                const auto unit = (juce::uint16) units[i];
                // Low byte first, the order in which Windows stores UTF-16: 'C' becomes 43 00 in
                // hex.
                const juce::uint8 bytes[] { (juce::uint8) (unit & 0xff), (juce::uint8) (unit >> 8) };
                value.data.append (bytes, 2);
            }
        }

        return value;
    }

    // ProgramW6432Dir is asked for first, and the second value counts only when reading the first
    // one failed. A key that cannot be opened, a wrong type or an empty value gives "Error" at
    // once, even though the second value is good in those rows.
    TEST (CvProgramFilesFolder, FollowsTheRegistryRules)
    {
        const auto ok = CvRegistryValue::readOk;
        const auto failed = CvRegistryValue::readFailed;
        const auto noKey = CvRegistryValue::keyNotOpened;
        const auto plain = CvRegistryValue::plainStringType;
        const auto expandable = CvRegistryValue::expandableStringType;

        struct Row
        {
            const char* name;
            FakeValue w6432;
            FakeValue programFiles;
            juce::String expected;
        };

        // The limit is 1023 bytes with any closing zero counted: 1022 letters and a zero just fit,
        // 1023 and a zero make 1024 and fail, and 1023 without a zero fit again.
        const juce::String longest = juce::String::repeatedString ("a", 1022);

        // clang-format off
        const Row rows[] {
            { "64-bit Windows", { ok, plain, "C:\\Program Files" }, { ok, plain, "C:\\Program Files (x86)" },
              "C:\\Program Files" },
            { "32-bit Windows: no ProgramW6432Dir", { failed, 0, {} }, { ok, plain, "C:\\Program Files" },
              "C:\\Program Files" },
            { "the key cannot be opened", { noKey, 0, {} }, { ok, plain, "C:\\Program Files" }, "Error" },
            { "neither value", { failed, 0, {} }, { failed, 0, {} }, "Error" },
            { "an expandable string", { ok, expandable, "%ProgramFiles%" }, { ok, plain, "C:\\Program Files" },
              "Error" },
            { "an empty value", { ok, plain, {}, false }, { ok, plain, "C:\\Program Files" }, "Error" },
            { "non-ASCII text", { ok, plain, juce::String::fromUTF8 ("D:\\Programme \xc3\xa9\xe2\x82\xac") }, {},
              juce::String::fromUTF8 ("D:\\Programme \xc3\xa9\xe2\x82\xac") },
            { "1022 bytes and the terminating zero fit", { ok, plain, longest }, {}, longest },
            { "1023 bytes and the zero do not", { ok, plain, longest + "b" }, {}, "Error" },
            { "1023 bytes without a zero fit", { ok, plain, longest + "b", false }, {}, longest + "b" },
        };
        // clang-format on

        for (const auto& row : rows)
        {
            juce::StringArray asked;
            const auto folder = getProgramFilesFolder (
                [&] (const juce::String& name)
                {
                    asked.add (name);
                    // Any name but the first gets the second value, so the order of the questions
                    // is checked separately, through the recorded names.
                    return make (name == "ProgramW6432Dir" ? row.w6432 : row.programFiles);
                });

            EXPECT_EQ (folder, row.expected) << row.name;
            EXPECT_EQ (asked[0], "ProgramW6432Dir") << row.name;
        }
    }

    TEST (CvProgramFilesFolder, ReadsUpToTheTerminatingZero)
    {
        // In UTF-16 this reads "C:", a zero, then "B"; the text after the zero must be dropped
        // although it lies within the given size.
        const juce::uint8 bytes[] { 'C', 0, ':', 0, 0, 0, 'B', 0 };
        EXPECT_EQ (convertRegistryString (juce::MemoryBlock (bytes, sizeof (bytes))), "C:");
    }

    TEST (CvProgramFilesFolder, CountsMultiByteCharactersAgainstTheLimit)
    {
        // 341 three-byte characters and the zero make 1024 bytes; 340 make 1021.
        const auto euro = juce::String::fromUTF8 ("\xe2\x82\xac");

        // As UTF-16 even the longer text takes only 684 bytes with its zero, so the limit must be
        // measured after conversion to UTF-8.
        for (const auto& [count, fits] : { std::pair<int, bool> { 340, true }, { 341, false } })
        {
            const auto text = juce::String::repeatedString (euro, count);
            const auto value = make ({ CvRegistryValue::readOk, CvRegistryValue::plainStringType, text });
            EXPECT_EQ (convertRegistryString (value.data), fits ? text : juce::String ("Error")) << count;
        }
    }
}
