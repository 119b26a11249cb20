/*
 * Builds TestProduct instances over real options files below an isolated home folder and checks
 * what they take from a file and what they leave on disk. A test usually puts a file in place,
 * creates an instance, compares its live options through optionValue, then reads the file back.
 * The home folder and XDG_CONFIG_HOME are shared by the whole process, so the fixture clears both
 * around each test, and loops over cases clear them again. The damagedFiles table drives two
 * parameterised tests: one creates the instance after the damage, the other has it open already.
 * HangGuard covers the steps that could block for good.
 */
#include "TestProduct.h"

#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvOptionsFile.h"
#include "tests/support/CvStateTexts.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::File home()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    // Asks the product's own lookup, so a test that uses this path can't tell whether the place is
    // right. The last test builds its paths by hand for that check.
    juce::File optionsFile()
    {
        return CvOptionsFileLocation::fileFor ("Corvane Testproduct");
    }

    // Each test starts with no options file at either place under the
    // isolated HOME, and without XDG_CONFIG_HOME.
    struct OptionsTest : ::testing::Test
    {
        void SetUp() override
        {
            // An absolute XDG_CONFIG_HOME inherited from the shell would send the options file
            // outside the isolated home.
            unsetenv ("XDG_CONFIG_HOME");

            // These are the default place, the former place and the one the XDG cases use. Whole
            // folders go, so anything a case laid beside the options file goes too.
            for (const auto* folder : { ".config/Corvane", "Corvane", "xdg" })
                home().getChildFile (folder).deleteRecursively();
        }

        void TearDown() override { SetUp(); }
    };

    // Returns the live value of the option with this key. An unknown key gives -99, which no test
    // expects, so a missing option fails the comparison instead of passing as 0.
    float optionValue (TestProduct& p, const juce::String& key)
    {
        for (auto* o : p.getOptions())
            if (o->key == key)
                return o->value;
        return -99.0f;
    }
} // namespace

TEST_F (OptionsTest, FirstStartWritesEveryKey)
{
    {
        // The instance is gone before the file is read, so the check holds whether the keys are
        // written at creation or on destruction.
        TestProduct product;
    }

    auto xml = juce::parseXML (optionsFile());
    ASSERT_NE (xml, nullptr) << optionsFile().getFullPathName();

    juce::PropertiesFile stored (optionsFile(), {});
    const std::pair<const char*, double> expected[] = {
        { "DarkMode", 1 }, { "EnableTooltips", 1 }, { "EnableOpenGL", 1 }, { "InterfaceSize", 0 }
    };

    for (const auto& [key, value] : expected)
    {
        EXPECT_TRUE (stored.containsKey (key)) << key;
        // The fallback of -1 differs from every expected value; with 0 a missing InterfaceSize
        // would look right.
        EXPECT_EQ (stored.getDoubleValue (key, -1), value) << key;
    }
}

TEST_F (OptionsTest, StoredValuesAreReadAndKeptInRange)
{
    struct Case
    {
        const char* key;
        const char* stored;
        float expected;
    };

    // InterfaceSize has five choices, 0 to 4, so 9 and 1e300 end at 4 and -3 ends at 0. A switch
    // behaves differently: -1 for EnableTooltips gives its default of 1, not the nearer bound 0,
    // and so does nan for EnableOpenGL.
    const Case cases[] = {
        { "DarkMode", "0", 0.0f },          { "InterfaceSize", "3", 3.0f },   { "InterfaceSize", "9", 4.0f },
        { "InterfaceSize", "-3", 0.0f },    { "EnableTooltips", "-1", 1.0f }, { "EnableOpenGL", "nan", 1.0f },
        { "InterfaceSize", "1e300", 4.0f },
    };

    for (const auto& c : cases)
    {
        // Each case stores a single key. Without this, keys written by the instance of the case
        // before would still be in the file.
        optionsFile().getParentDirectory().deleteRecursively();
        {
            // The block closes the writer before the product starts, so only one of them deals
            // with the file at a time. The values are stored as text, which lets "nan" reach the
            // reader unchanged.
            juce::PropertiesFile stored (optionsFile(), {});
            stored.setValue (c.key, c.stored);
            stored.saveIfNeeded();
        }

        TestProduct product;
        EXPECT_EQ (optionValue (product, c.key), c.expected) << c.key << " = " << c.stored;
    }
}

TEST_F (OptionsTest, UnreadableFilesGiveDefaults)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
    };

    // clang-format off
    const Case cases[] = {
        { "not xml", [] { optionsFile().getParentDirectory().createDirectory(); optionsFile().replaceWithText ("{{{ nope"); } },
        { "a folder in its place", [] { optionsFile().createDirectory(); } },
        { "empty file", [] { optionsFile().getParentDirectory().createDirectory(); optionsFile().create(); } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        // A folder left by the second case would otherwise still occupy the path when the third
        // one tries to create an empty file there.
        optionsFile().getParentDirectory().deleteRecursively();
        c.prepare();
        TestProduct product;
        // DarkMode is the telling check: its default is 1, while a reader that fell back to zero
        // would give 0.
        EXPECT_EQ (optionValue (product, "DarkMode"), 1.0f) << c.name;
        EXPECT_EQ (optionValue (product, "InterfaceSize"), 0.0f) << c.name;
    }
}

TEST_F (OptionsTest, AChangeIsWrittenAtOnceAndReachesOtherInstancesOnReload)
{
    // Both instances exist before the change, so the second one starts with its own copy of the
    // default 1.
    TestProduct first, second;
    // The assignment changes only the first instance's copy in memory; writeOption is the step
    // that takes it to disk.
    first.getTooltipsOption()->value = 0.0f;
    first.writeOption (first.getTooltipsOption());

    // Read while both instances are still alive, so a write put off until destruction would fail
    // here.
    juce::PropertiesFile stored (optionsFile(), {});
    EXPECT_EQ (stored.getDoubleValue ("EnableTooltips", -1), 0.0);

    EXPECT_EQ (second.getTooltipsOption()->value, 1.0f) << "another instance keeps its copy";
    // Reloading comes first and readOption second: the file's contents have to be fetched before
    // one option can take its value from them.
    second.reloadOptionsFile();
    second.readOption (second.getTooltipsOption());
    EXPECT_EQ (second.getTooltipsOption()->value, 0.0f);

    TestProduct third;
    EXPECT_EQ (third.getTooltipsOption()->value, 0.0f) << "new instances read the file";
}

TEST_F (OptionsTest, BaseOptionsInOrder)
{
    TestProduct product;
    const char* keys[] = { "DarkMode", "EnableTooltips", "EnableOpenGL", "InterfaceSize" };
    // Stops the test on a wrong count, because the loop below indexes positions 0 to 3.
    ASSERT_EQ (product.getOptions().size(), 4);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (product.getOptions()[i]->key, keys[i]);

    // The stored value is an index into these names: 0 is 100% and 3 is 175%. Adding or removing a
    // name shifts the upper limit of 4 that the range test expects.
    EXPECT_EQ (product.getInterfaceScaleOption()->itemNames.joinIntoString (","), "100%,125%,150%,175%,200%");
    EXPECT_EQ (product.getDarkModeOption()->name, "Use Dark Skin");
}

//==============================================================================
namespace
{
    // A hang must fail the test rather than stall the run: the guard ends the
    // process when what it watches has not finished in time.
    class HangGuard
    {
    public:
        // Starts the watching thread at once. The lambda takes its own copy of the text and the
        // seconds, since it runs beyond the constructor's arguments.
        HangGuard (const juce::String& what, int seconds)
            : watcher (
                [this, what, seconds]
                {
                    std::unique_lock<std::mutex> lock (mutex);

                    // The wait gives up the mutex while it sleeps. The predicate covers spurious
                    // wake-ups and also work that finished before the wait began; the result is
                    // false only if done is still unset when the time is up.
                    if (! finished.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
                    {
                        std::fprintf (stderr, "%s: still running after %d s\n", what.toRawUTF8(), seconds);
                        // Ends the process without running destructors or exit handlers, which
                        // could themselves wait for the stuck thread.
                        std::_Exit (1);
                    }
                })
        {
        }

        // Reports the work as finished and waits for the watcher. The join is required: destroying
        // a thread that is still joinable terminates the program.
        ~HangGuard()
        {
            {
                // Setting the flag under the mutex keeps it from slipping in between the watcher's
                // check and its sleep, where the notification would be lost.
                const std::lock_guard<std::mutex> lock (mutex);
                done = true;
            }

            finished.notify_all();
            watcher.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        // Declared last so that the mutex, the condition variable and the flag exist before the
        // thread that uses them starts.
        std::thread watcher;
    };

    // Wraps the given text in a properties file that also sets DarkMode to 0, the opposite of its
    // default. That tells the outcomes apart: 0 means the file was taken, 1 means it was rejected.
    juce::String propertiesText (const juce::String& inside)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"DarkMode\" val=\"0\"/>\n"
               + inside + "</PROPERTIES>\n";
    }

    void writeText (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }

    struct DamagedFile
    {
        const char* name;
        // Returns void, which the ASSERT macros used inside some of these functions need.
        std::function<void (const juce::File&)> make;
        bool keepsItsValues = false; // a good file whose known values count
        bool canBeReplaced = true;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // DamagedFile. Without it, a failure would print the raw bytes of the struct.
    void PrintTo (const DamagedFile& c, std::ostream* out)
    {
        *out << c.name;
    }

    // Each entry takes 31 to 35 bytes for the counts used here, so 100000 keys make about 3.5 MB
    // of valid XML.
    juce::String manyKeys (int count)
    {
        juce::MemoryOutputStream text;

        for (int i = 0; i < count; ++i)
            text << "  <VALUE name=\"Key" << i << "\" val=\"1\"/>\n";

        return text.toString();
    }

    // clang-format off
    const DamagedFile damagedFiles[] = {
        { "DeepNesting", [] (const juce::File& f) { writeText (f, propertiesText (CvStateTexts::nestedElements (30000))); } },
        { "InstructionInsideAnElement", [] (const juce::File& f) { writeText (f, propertiesText ("<?x?>text")); } },
        { "HundredThousandKeys", [] (const juce::File& f) { writeText (f, propertiesText (manyKeys (100000))); } },
        { "Oversized", [] (const juce::File& f) {
              // 8 characters times 131072 make a comment of 1 MiB. The XML is well formed, so size
              // alone has to be the ground for rejecting it.
              writeText (f, propertiesText ("<!-- " + juce::String::repeatedString ("padding ", 128 * 1024) + "-->\n")); } },
        { "HugeSparseFile", [] (const juce::File& f) {
              // truncate needs an existing file, hence the empty one first. It then grows to 512
              // MiB without taking up that much disk space.
              writeText (f, {});
              ASSERT_EQ (truncate (f.getFullPathName().toRawUTF8(), (off_t) 512 << 20), 0); } },
        { "Fifo", [] (const juce::File& f) {
              // Opening a FIFO for reading normally blocks until a writer appears, and none ever
              // does here.
              f.getParentDirectory().createDirectory();
              ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "LinkToDevZero", [] (const juce::File& f) {
              // /dev/zero has no end, so reading it until end of file would never return.
              f.getParentDirectory().createDirectory();
              ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true)); } },
        { "EmptyFolder", [] (const juce::File& f) { f.createDirectory(); } },
        { "FolderWithAFileInIt", [] (const juce::File& f) { f.getChildFile ("kept").create(); }, false, false },
        { "GarbageBytes", [] (const juce::File& f) {
              // The fixed seed gives the same 4096 bytes in every run.
              juce::Random random (17);
              juce::MemoryBlock bytes (4096);
              random.fillBitsRandomly (bytes.getData(), bytes.getSize());
              f.getParentDirectory().createDirectory();
              f.replaceWithData (bytes.getData(), bytes.getSize()); } },
        { "CompressedBinaryForm", [] (const juce::File& f) {
              // JUCE's compressed binary properties, one key whose value
              // unpacks to 8 MB.
              juce::MemoryOutputStream out;
              out.writeInt ((int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'));
              {
                  // The inner block destroys the compressor, which flushes its last data into out
                  // before out is written to the file.
                  juce::GZIPCompressorOutputStream zipped (out, 9);
                  // One entry follows: the count, the name, then 8 times 1 MiB of '0' closed by a
                  // zero byte as the value.
                  zipped.writeInt (1);
                  zipped.writeString ("DarkMode");
                  for (int i = 0; i < 8; ++i)
                      zipped.writeRepeatedByte ('0', 1 << 20);
                  zipped.writeByte (0);
              }
              f.getParentDirectory().createDirectory();
              f.replaceWithData (out.getData(), out.getDataSize()); } },
        { "GoodFileWithUnknownKeys", [] (const juce::File& f) {
              writeText (f, propertiesText ("  <VALUE name=\"InterfaceSize\" val=\"3\"/>\n"
                                            "  <VALUE name=\"FromANewerVersion\" val=\"7\"/>\n")); }, true },
    };
    // clang-format on

    class DamagedOptionsFile : public OptionsTest, public ::testing::WithParamInterface<DamagedFile>
    {
    };
} // namespace

// A damaged options file counts as a missing one: a new instance loads at
// once with the defaults and writes the file anew, with every key.
TEST_P (DamagedOptionsFile, NewInstanceLoadsAtOnceWithDefaultsAndWritesTheFileAnew)
{
    const auto& c = GetParam();
    c.make (optionsFile());

    {
        // Declared before the product and so destroyed after it, which puts the product's
        // destruction under watch too. The guard catches only a hang; slowness is the business of
        // the 2000 ms check.
        const HangGuard guard (c.name, 60);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        TestProduct product;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0) << "ms to create an instance";

        EXPECT_EQ (optionValue (product, "DarkMode"), c.keepsItsValues ? 0.0f : 1.0f);
        EXPECT_EQ (optionValue (product, "InterfaceSize"), c.keepsItsValues ? 3.0f : 0.0f);
        EXPECT_EQ (optionValue (product, "EnableTooltips"), 1.0f);
    }

    // A folder with something in it can't give way to a file, so there is no new file to examine.
    if (! c.canBeReplaced)
    {
        EXPECT_TRUE (optionsFile().getChildFile ("kept").existsAsFile()) << "what is not the product's is left alone";
        return;
    }

    ASSERT_TRUE (optionsFile().existsAsFile());
    // Shows that the old content is gone before anything parses it. The limit is strict: the
    // garbage file is exactly 4096 bytes and would fail if left in place.
    ASSERT_LT (optionsFile().getSize(), 4096);
    const auto stored = juce::parseXMLIfTagMatches (optionsFile(), "PROPERTIES");
    ASSERT_NE (stored, nullptr);

    juce::StringPairArray values;

    for (auto* e : stored->getChildWithTagNameIterator ("VALUE"))
        values.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));

    const std::pair<const char*, double> expected[] = {
        { "DarkMode", c.keepsItsValues ? 0 : 1 },
        { "EnableTooltips", 1 },
        { "EnableOpenGL", 1 },
        { "InterfaceSize", c.keepsItsValues ? 3 : 0 },
    };

    for (const auto& [key, value] : expected)
    {
        // Needed beside the value check, because a missing key reads as 0, which is what
        // InterfaceSize expects by default.
        EXPECT_TRUE (values.containsKey (key)) << key;
        EXPECT_EQ (values[key].getDoubleValue(), value) << key;
    }

    // The fifth key is FromANewerVersion, which must survive the rewrite. Elsewhere only the four
    // known keys may remain, so none of the hundred thousand are carried over.
    EXPECT_EQ (values.size(), c.keepsItsValues ? 5 : 4) << values.getDescription();
}

// An open instance takes up what another one wrote when an editor opens; a
// damaged file found then changes nothing.
TEST_P (DamagedOptionsFile, AnOpenInstanceReloadingItKeepsItsOptions)
{
    const auto& c = GetParam();
    // Created before the damage, so it holds the defaults 1 and 0. Only the good file may move
    // them, to 0 and 3.
    TestProduct product;
    c.make (optionsFile());

    {
        const HangGuard guard (c.name, 60);
        product.reloadOptionsFile();
        product.loadOptions();
    }

    EXPECT_EQ (optionValue (product, "DarkMode"), c.keepsItsValues ? 0.0f : 1.0f);
    EXPECT_EQ (optionValue (product, "InterfaceSize"), c.keepsItsValues ? 3.0f : 0.0f);
}

// The table's names become part of the test names, so they must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P (Cases, DamagedOptionsFile, ::testing::ValuesIn (damagedFiles),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

//==============================================================================
// On Linux the file lies in the user's configuration folder, beside the
// presets, and not in a folder of its own in the home folder, where earlier
// versions put it: a file found there is taken up once and moved.
TEST_F (OptionsTest, OnLinuxTheFileLiesInTheConfigFolderAndMovesThereFromTheFormerPlace)
{
    // InterfaceSize shows which source won: 2 comes from the former file, 4 from the current one
    // and 0 from the defaults.
    const auto former = propertiesText ("  <VALUE name=\"InterfaceSize\" val=\"2\"/>\n");
    const juce::String current = "<PROPERTIES><VALUE name=\"DarkMode\" val=\"1\"/>"
                                 "<VALUE name=\"InterfaceSize\" val=\"4\"/></PROPERTIES>";
    const juce::String damaged = "<PROPERTIES><?x?>text</PROPERTIES>";

    struct Case
    {
        const char* name;
        const char* configHome;               // XDG_CONFIG_HOME; unset when null, "$HOME" stands for the isolated home
        const char* folder;                   // where the file must lie, below the home
        juce::String formerText, currentText; // files already at the former and the new place, when not empty
        float darkMode, interfaceSize;        // what a new instance takes
        bool formerStays;
        bool formerFolderHoldsMore = false; // something else lies beside the former file
    };

    const Case cases[] = {
        { "no XDG_CONFIG_HOME", nullptr, ".config/Corvane", {}, {}, 1, 0, false },
        { "XDG_CONFIG_HOME set", "$HOME/xdg", "xdg/Corvane", {}, {}, 1, 0, false },
        { "XDG_CONFIG_HOME relative", "xdg", ".config/Corvane", {}, {}, 1, 0, false },
        { "XDG_CONFIG_HOME starting with ~", "~/xdg", ".config/Corvane", {}, {}, 1, 0, false },
        { "XDG_CONFIG_HOME empty", "", ".config/Corvane", {}, {}, 1, 0, false },
        { "a file at the former place", nullptr, ".config/Corvane", former, {}, 0, 2, false },
        { "a file at the former place, XDG_CONFIG_HOME set", "$HOME/xdg", "xdg/Corvane", former, {}, 0, 2, false },
        { "files at both places: the new one wins", nullptr, ".config/Corvane", former, current, 1, 4, true },
        { "a damaged file at the former place", nullptr, ".config/Corvane", damaged, {}, 1, 0, false },
        { "a damaged file at the new place counts as none", nullptr, ".config/Corvane", former, damaged, 0, 2, false },
        { "a file at the former place beside another", nullptr, ".config/Corvane", former, {}, 0, 2, false, true },
    };

    const juce::String fileName = "Corvane Testproduct.cvo";
    const auto formerFile = home().getChildFile ("Corvane").getChildFile (fileName);
    // Where a relative XDG_CONFIG_HOME would lead if it were resolved against the working
    // directory; nothing may appear there.
    const auto relativeConfig = juce::File::getCurrentWorkingDirectory().getChildFile ("xdg");

    for (const auto& c : cases)
    {
        // All cases run inside one test, so the fixture's clearing has to be repeated by hand,
        // including the variable set by the case before.
        SetUp();

        // Null leaves the variable unset, while an empty string sets it to nothing; both are
        // separate cases. setenv expands nothing, so $HOME is replaced here.
        if (c.configHome != nullptr)
            setenv ("XDG_CONFIG_HOME",
                    juce::String (c.configHome).replace ("$HOME", home().getFullPathName()).toRawUTF8(), 1);

        const auto expectedFile = home().getChildFile (c.folder).getChildFile (fileName);

        if (c.formerText.isNotEmpty())
            writeText (formerFile, c.formerText);

        // Taken before the instance exists, to compare later whether a former file that stays was
        // left unchanged.
        const auto formerBefore = formerFile.loadFileAsString();
        const auto besideFormer = formerFile.getSiblingFile ("notes.txt");

        if (c.formerFolderHoldsMore)
            writeText (besideFormer, "the user's");

        if (c.currentText.isNotEmpty())
            writeText (expectedFile, c.currentText);

        {
            TestProduct product;
            EXPECT_EQ (optionValue (product, "DarkMode"), c.darkMode) << c.name;
            EXPECT_EQ (optionValue (product, "InterfaceSize"), c.interfaceSize) << c.name;
        }

        const auto stored = CvOptionsFile::read (expectedFile);
        ASSERT_EQ (stored.status, CvOutsideXml::FileText::read) << c.name;
        // The former file holds two keys, so a count of four shows that the missing ones were
        // filled in and not merely that the file was moved.
        EXPECT_EQ (stored.values.size(), 4) << c.name << ": " << stored.values.getDescription();
        EXPECT_EQ (stored.values["InterfaceSize"].getDoubleValue(), c.interfaceSize) << c.name;

        for (const auto* elsewhere : { ".config/Corvane", "xdg/Corvane" })
            EXPECT_TRUE (juce::String (elsewhere) == c.folder || ! home().getChildFile (elsewhere).exists())
                << c.name << ": " << elsewhere;

        EXPECT_FALSE (relativeConfig.exists()) << c.name;
        EXPECT_EQ (formerFile.exists(), c.formerStays) << c.name;
        // An emptied former folder is removed as well, but one that still holds notes.txt stays
        // even though the options file has left it.
        EXPECT_EQ (formerFile.getParentDirectory().exists(), c.formerStays || c.formerFolderHoldsMore)
            << c.name << ": the former folder";
        EXPECT_EQ (besideFormer.exists(), c.formerFolderHoldsMore) << c.name;

        if (c.formerStays)
        {
            EXPECT_EQ (formerFile.loadFileAsString(), formerBefore) << c.name;
        }
    }
}
