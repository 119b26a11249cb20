// The host tool takes files and numbers from whoever runs it: whatever they
// hold, it ends with a message and exit code 2, never with an abort, a crash
// or a hang (of its own or of the plug-in it hands a state to).

#include "framework/processor/CvOptionsFile.h"
#include "framework/processor/CvOutsideXml.h"
#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvStateTexts.h"
#include "tools/hosting/CvAudioFile.h"

#include <sys/stat.h>

namespace
{
    // What one run of the tool left behind. The defaults describe a run that never started: exit
    // code -1, which no row expects, not finished and no output. A start that fails therefore
    // shows up in the callers' checks without a flag of its own.
    struct ToolRun
    {
        int exitCode = -1;
        bool finished = false;
        juce::String output;
    };

    // Arguments go to the process as a list, not as one command line, so a path with spaces or an
    // area list such as "0,0,10,10; 20,20,1,10" arrives as a single argument without quoting.
    ToolRun runTool (const juce::StringArray& arguments)
    {
        juce::StringArray command { CORVANE_HOST_TOOL };
        command.addArray (arguments);

        ToolRun run;
        juce::ChildProcess process;

        // Both streams are captured into one text, so a row can look for its message without
        // knowing whether the tool printed it as output or as an error.
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;

        // Read before waiting for the end: a child that prints more than the pipe holds would
        // block on its write, and waiting first would then leave both sides stuck.
        run.output = process.readAllProcessOutput();
        run.finished = process.waitForProcessToFinish (120000);

        if (! run.finished)
            process.kill();

        run.exitCode = (int) process.getExitCode();
        return run;
    }

    // Builds a 16-bit stereo PCM file of silence. Only the size in the data chunk's header comes
    // from claimedDataBytes; the RIFF size and the bytes written follow numFrames. With 100 frames
    // of 4 bytes there are 400 bytes of audio, so a claim of 400 is honest and 0x7ffffff0 is a lie
    // about the data chunk alone.
    juce::MemoryBlock makeWav (juce::uint32 sampleRate, juce::uint32 claimedDataBytes, int numFrames)
    {
        const juce::uint16 channels = 2, bits = 16, frameBytes = channels * bits / 8;
        const auto dataBytes = (juce::uint32) numFrames * frameBytes;
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
        // for the data chunk's header make 36, to which the audio is added. JUCE's writeInt and
        // writeShort are little-endian, as WAV needs.
        out.writeInt ((int) (36 + dataBytes));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt ((int) sampleRate);
        // The product is unsigned, so even 1,000,000,000 Hz times 4 bytes, 4,000,000,000, fits in
        // 32 bits. The cast to int keeps those bits, and the header holds the intended byte rate.
        out.writeInt ((int) (sampleRate * frameBytes));
        out.writeShort ((short) frameBytes);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) claimedDataBytes);
        out.writeRepeatedByte (0, dataBytes);
        return out.getMemoryBlock();
    }

    // A PNG of one grey, with the pixels given in other colours.
    juce::MemoryBlock makePng (int width, int height,
                               std::initializer_list<std::pair<juce::Point<int>, juce::uint32>> pixels = {})
    {
        // RGB without alpha, and PNG loses nothing, so a colour one shade away from the grey is
        // still exactly one shade away when the tool reads the file.
        juce::Image image (juce::Image::RGB, width, height, true);
        image.clear (image.getBounds(), juce::Colours::grey);

        for (const auto& [where, argb] : pixels)
            image.setPixelAt (where.x, where.y, juce::Colour (argb));

        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    // The XML in which a JUCE host keeps a VST3 component's state. The text inside is JUCE's own
    // base64 form, the byte count, a dot and then the data, which is why rows can forge a size by
    // writing "-1.AAAA".
    juce::String wrapAsComponentState (const juce::String& base64)
    {
        return "<VST3PluginState><IComponent>" + base64 + "</IComponent></VST3PluginState>";
    }

    // Googletest makes a new fixture object for each test, so each test gets a folder of its own,
    // named at random to keep runs at the same time apart. TearDown removes it with whatever the
    // test and the tool wrote there.
    class HostToolInputTest : public testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
        void TearDown() override { folder.deleteRecursively(); }

        // Returns the path, so that a row can write its file in the middle of its arguments. A
        // table is built in full before its first run, so two rows may share a name only if the
        // contents are the same: the later write replaces the earlier one.
        juce::String file (const juce::String& name, const juce::MemoryBlock& contents)
        {
            auto target = folder.getChildFile (name);
            // With no bytes to write, JUCE's replaceWithData deletes the target instead of making
            // an empty file. Calls such as file ("out1.wav", "") thus only give a free path for
            // the tool's output.
            target.replaceWithData (contents.getData(), contents.getSize());
            return target.getFullPathName();
        }

        juce::String file (const juce::String& name, const juce::String& text)
        {
            return file (name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }

        const juce::File folder =
            juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("corvane-host-inputs-" + juce::String::toHexString (juce::Random().nextInt64()));
    };
}

TEST_F (HostToolInputTest, BadInputEndsWithAMessageAndExitCodeTwo)
{
    // Bundle and tag must come from the same product, since the states below are written under
    // that tag and handed to that bundle.
    const auto bundle = getHostTestProducts()[1].getBundle().getFullPathName();
    const juce::String tag = getHostTestProducts()[1].stateTag;

    // The same nesting is tried in two ways: as the text of a state file, and as a binary blob
    // inside a component state, where it shows only once the base64 has been decoded.
    const auto deepProduct =
        "<" + tag + "><modulation>" + CvStateTexts::nestedElements (30000) + "</modulation></" + tag + ">";
    const auto deepBlob = CvOutsideXml::binaryOfText (deepProduct);
    // The counterpart to the broken states. It goes through the same wrapper and must load with
    // exit code 0, which shows that the refusals come from the contents and not from the wrapping.
    const auto goodBlob = CvOutsideXml::binaryOfText ("<" + tag + " presetName=\"Good\"/>");
    const juce::String otherText ("not binary XML <<< but the state of a plug-in that has its own form");
    const juce::MemoryBlock otherBlob (otherText.toRawUTF8(), otherText.getNumBytesAsUTF8());

    // A pipe blocks whoever opens it until something writes to it.
    const auto pipe = folder.getChildFile ("pipe.xml").getFullPathName();
    // Nothing here ever writes to the pipe, so the tool has to refuse it by its type. The owner
    // may read and write it, so the refusal cannot come from missing permissions.
    ASSERT_EQ (::mkfifo (pipe.toRawUTF8(), 0600), 0);

    // Each row is one run. expectedText need only occur somewhere in the output, and it is a
    // String, not a literal, because one row puts notANumber into its message.
    struct Row
    {
        const char* what;
        juce::StringArray arguments;
        int expectedExitCode;
        juce::String expectedText;
    };

    // Quoted back as the user typed it, not taken apart byte by byte.
    const auto notANumber = juce::String::fromUTF8 ("48\xc2\xa0kHz");

    // clang-format off
    const Row rows[] = {
        { "a raw state whose size is negative",
          { "state", "set", bundle, file ("raw.xml", "<CorvaneHostRawState format=\"VST3\">-5.AAAAAAAA</CorvaneHostRawState>") },
          2, "size prefix" },
        { "a component state whose size is negative",
          { "state", "set", bundle, file ("negative.xml", wrapAsComponentState ("-1.AAAA")) }, 2, "size prefix" },
        { "a component state whose size its text cannot hold",
          { "state", "set", bundle, file ("huge.xml", wrapAsComponentState ("2000000000.AAAA")) }, 2, "more bytes than" },
        { "a state file nested 30,000 levels", { "state", "set", bundle, file ("deep.xml", deepProduct) }, 2, "deeper than 64" },
        { "a component state nested 30,000 levels",
          { "state", "set", bundle, file ("deep-component.xml", wrapAsComponentState (deepBlob.toBase64Encoding())) },
          2, "deeper than 64" },
        { "an instruction before text in an element (the parser would loop)",
          { "state", "set", bundle, file ("instruction.xml", "<" + tag + "><modulation><?x?>text</modulation></" + tag + ">") },
          2, "not XML as states are written" },
        { "not XML", { "state", "set", bundle, file ("garbage.xml", "not xml <<<") }, 2, "cannot read" },
        { "a missing state file", { "state", "get", bundle, "--state", folder.getChildFile ("missing.xml").getFullPathName() },
          2, "no such state file" },
        { "a state file that is a pipe", { "state", "set", bundle, pipe }, 2, "regular files" },
        { "a state file that is a folder", { "state", "get", bundle, "--state", folder.getFullPathName() }, 2, "regular files" },
        { "audio at a rate no plug-in runs at",
          { "render", bundle, "--in", file ("rate.wav", makeWav (1000000000u, 400, 100)), "--out", file ("out1.wav", "") },
          2, "says its rate is" },
        { "audio whose header promises more than the file holds",
          { "render", bundle, "--in", file ("long.wav", makeWav (48000u, 0x7ffffff0u, 100)), "--out", file ("out2.wav", "") },
          2, "more than the file holds" },
        { "more seconds than a buffer holds",
          { "render", bundle, "--signal", "sine", "--seconds", "3600", "--rate", "768000", "--out", file ("out3.wav", "") },
          2, "more samples than one buffer holds" },
        { "a number that is not one, in letters beyond ASCII",
          { "render", bundle, "--signal", "sine", "--rate", notANumber, "--out", file ("out5.wav", "") },
          2, "--rate needs a number, not \"" + notANumber + "\"" },
        { "a parameter index beyond any int", { "state", "get", bundle, "--set", "4294967296=0.3" }, 2, "no host parameter" },
        { "a noise seed beyond 32 bits",
          { "render", bundle, "--signal", "noise:-12:1e30", "--seconds", "0.01", "--out", file ("out4.wav", "") },
          2, "not a signal" },
        { "a good component state", { "state", "set", bundle, file ("good.xml", wrapAsComponentState (goodBlob.toBase64Encoding())) },
          0, "preset \"Good\"" },
        { "an option the product does not have", { "render", bundle, "--signal", "sine", "--seconds", "0.01",
          "--option", "DarkSkin=1", "--out", file ("out5.wav", "") }, 2, "has no option \"DarkSkin\"" },
        { "an option without a value", { "render", bundle, "--signal", "sine", "--option", "DarkMode",
          "--out", file ("out6.wav", "") }, 2, "--option needs K=V" },
        { "a picture that is not there", { "compare", file ("a.png", makePng (4, 4)),
          folder.getChildFile ("missing.png").getFullPathName() }, 2, "no such picture" },
        { "a picture that is not a picture", { "compare", file ("a.png", makePng (4, 4)), file ("text.png", "not a png") },
          2, "cannot read a picture" },
        { "an area to ignore that is not a rectangle", { "compare", file ("a.png", makePng (4, 4)),
          file ("b.png", makePng (4, 4)), "--ignore", "1,2,3" }, 2, "--ignore needs x,y,w,h" },
        { "a component state that is not XML (another plug-in's)",
          { "state", "set", bundle, file ("other.xml", wrapAsComponentState (otherBlob.toBase64Encoding())) }, 0,
          "parameters after loading" },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        const auto run = runTool (row.arguments);
        // A run that did not finish or start ends the test here, leaving the later rows untried. A
        // wrong code or text is only recorded, so the remaining rows still run.
        ASSERT_TRUE (run.finished) << row.what << ": the tool did not finish";
        EXPECT_EQ (run.exitCode, row.expectedExitCode) << row.what << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (row.expectedText)) << row.what << ": no \"" << row.expectedText << "\" in\n"
                                                             << run.output;
    }
}

TEST_F (HostToolInputTest, ComparesPicturesPixelForPixel)
{
    const auto plain = file ("plain.png", makePng (40, 30));
    // One pixel turns black, the other changes from 0x808080 to 0x808081, a single step of blue,
    // so a comparison with any tolerance would miss it.
    const auto twoPixels = file ("two.png", makePng (40, 30, { { { 3, 4 }, 0xff000000 }, { { 20, 25 }, 0xff808081 } }));

    // The expected numbers follow from the two pixels. 40 x 30 gives 1200; columns 3 to 20 and
    // rows 4 to 25, both ends counted, give 18 x 22 at (3, 4). Leaving out 0,0,10,10 drops the
    // first pixel and leaves 1 x 1 at (20, 25), and 20,20,1,10 covers column 20 in rows 20 to 29,
    // which drops the second.
    struct Row
    {
        const char* what;
        juce::StringArray arguments;
        int expectedExitCode;
        const char* expectedText;
    };

    // clang-format off
    const Row rows[] = {
        { "the same picture", { plain, plain }, 0, "same: 40 x 30 pixels" },
        { "two pixels apart, one by a shade", { plain, twoPixels }, 1, "differ: 2 of 1200 pixels, within 18 x 22 at (3, 4)" },
        { "one of them in an area left out", { plain, twoPixels, "--ignore", "0,0,10,10" }, 1,
          "differ: 1 of 1200 pixels, within 1 x 1 at (20, 25)" },
        { "both in areas left out", { plain, twoPixels, "--ignore", "0,0,10,10; 20,20,1,10" }, 0, "same" },
        { "another size", { plain, file ("small.png", makePng (40, 29)) }, 1, "differ: 40 x 30 against 40 x 29 pixels" },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        auto arguments = row.arguments;
        arguments.insert (0, "compare");
        const auto run = runTool (arguments);
        ASSERT_TRUE (run.finished) << row.what << ": the tool did not finish";
        EXPECT_EQ (run.exitCode, row.expectedExitCode) << row.what << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (row.expectedText)) << row.what << ": no \"" << row.expectedText << "\" in\n"
                                                             << run.output;
    }

    // The pixels that differ, marked on the second picture.
    const auto marked = folder.getChildFile ("marked.png");
    // Writing the marked picture does not change the verdict: pictures that differ still give exit
    // code 1.
    ASSERT_EQ (runTool ({ "compare", plain, twoPixels, "--out", marked.getFullPathName() }).exitCode, 1);
    const auto image = juce::ImageFileFormat::loadFrom (marked);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getPixelAt (3, 4), juce::Colours::magenta);
    EXPECT_EQ (image.getPixelAt (20, 25), juce::Colours::magenta);
    // Right beside a changed pixel, to show that a mark does not spread to its neighbours.
    EXPECT_NE (image.getPixelAt (4, 4), juce::Colours::magenta);
}

// An option given with --option reaches the instance that renders and is put
// back in the product's options file afterwards.
TEST_F (HostToolInputTest, ProductOptionsHoldForTheRunOnly)
{
    const auto& kestrum = getHostTestProducts()[0];
    const auto bundle = kestrum.getBundle().getFullPathName();

    const auto options = CvOptionsFile::open (kestrum.displayName);
    // Written as "0.0" although the runs pass "1" and "0": all three differ as text, so the last
    // check can tell the old entry from one a run left behind.
    options->setValue ("Limiter", "0.0");
    // The tool is another process and sees only what is on disk, so the value must be saved before
    // the first run.
    options->saveIfNeeded();

    // A sine 6 dB over full scale: the limiter keeps it within full scale.
    auto peakOfRender = [&] (const juce::String& limiter)
    {
        const auto out = folder.getChildFile ("limiter-" + limiter + ".wav");
        // 6 dB over full scale is a peak of about 1.995. The 32-bit file has to carry values above
        // 1.0, or the render without the limiter would come back clipped and look limited.
        const auto run = runTool ({ "render", bundle, "--signal", "sine:440:6", "--seconds", "0.5", "--bits", "32",
                                    "--option", "Limiter=" + limiter, "--out", out.getFullPathName() });
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns
        // the peak.
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("option Limiter = " + limiter)) << run.output;

        juce::AudioBuffer<float> rendered;
        double sampleRate = 0.0;
        juce::String error;
        // A buffer left empty has a magnitude of 0, which would pass the limited check by itself,
        // so a failed read has to be reported here.
        EXPECT_TRUE (CvAudioFile::read (out, rendered, sampleRate, error)) << error;
        return rendered.getMagnitude (0, rendered.getNumSamples());
    };

    const auto limited = peakOfRender ("1");
    const auto unlimited = peakOfRender ("0");
    EXPECT_LE (limited, 1.0f);
    // Well above the limiter's 1.0 and below the sine's 1.995, which leaves room for some level
    // lost in the plug-in.
    EXPECT_GT (unlimited, 1.5f);

    // Compared as text, not as a number: "0" from the last run equals "0.0" in value but would
    // fail here.
    EXPECT_EQ (CvOptionsFile::open (kestrum.displayName)->getValue ("Limiter"), "0.0")
        << "the options file was not put back";
}
