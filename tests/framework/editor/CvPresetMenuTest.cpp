/*
 * Drives the preset bar of a real editor: its layout and colours, stepping, loading, saving,
 * deleting, and how it copes with files that are not usable presets. A test writes files into the
 * user and factory folders, opens the editor, and then calls the bar's handlers as a click or a
 * chosen menu item would. FakeEnvironment takes the place of the dialogs: it logs each request and
 * keeps the callback until the test answers, so cancelling and failing can be played through in
 * order. Results are read from three places that should agree, namely the processor, the bar with
 * its label, and the files on disk. Work that is posted to the message thread shows up only after
 * the dispatch loop has run for a moment.
 */
#include "framework/controls/CvOptionButton.h"
#include "framework/editor/CvLockSelector.h"
#include "framework/editor/CvOptionsMenu.h"
#include "framework/editor/CvPresetMenu.h"
#include "framework/processor/CvOutsideXml.h"
#include "tests/framework/editor/EditorTestFixture.h"
#include "tests/framework/editor/SnapshotSupport.h"
#include "tests/support/CvPixelChecks.h"

#include <thread>

#if JUCE_LINUX || JUCE_MAC
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    using Bar = CvPresetMenu;

    // Stands in for the folders' roots, the file dialogs and the message
    // boxes: the user folder stays where JUCE puts it under the test's HOME,
    // the factory root is a folder of the test's own. Dialogs wait until the
    // test answers them.
    struct FakeEnvironment : public CvPresetMenu::Environment
    {
        explicit FakeEnvironment (const juce::File& factoryRoot)
            : commonRoot (factoryRoot)
        {
        }

        juce::File getCommonDataRoot() const override { return commonRoot; }

        // Returns at once, as an asynchronous dialog does, and keeps a single callback; opening
        // another dialog before choose() replaces the one that was waiting.
        void chooseFileToLoad (const juce::File& start, std::function<void (const juce::File&)> chosen) override
        {
            log.add ("open dialog in " + start.getFullPathName());
            pendingFile = std::move (chosen);
        }

        void chooseFileToSave (const juce::File& start, std::function<void (const juce::File&)> chosen) override
        {
            log.add ("save dialog in " + start.getFullPathName());
            pendingFile = std::move (chosen);
        }

        void confirmDelete (const juce::String& presetName, std::function<void (bool)> answered) override
        {
            log.add ("delete question for '" + presetName + "'");
            pendingAnswer = std::move (answered);
        }

        void reportSaveFailure (const juce::File& file) override { log.add ("error box for " + file.getFileName()); }

        void choose (const juce::File& file)
        {
            // Leaves just this helper when no dialog is open. The test goes on with a recorded
            // failure, and an empty function is not called.
            ASSERT_TRUE (pendingFile != nullptr) << "no dialog is open";
            // The callback is taken out and the slot cleared before the call, so a callback that
            // opens the next dialog can store its own without having it wiped afterwards. The
            // explicit nullptr is needed because a moved-from std::function has no defined
            // content.
            auto callback = std::move (pendingFile);
            pendingFile = nullptr;
            callback (file);
        }

        void answer (bool ok)
        {
            ASSERT_TRUE (pendingAnswer != nullptr) << "no question is open";
            auto callback = std::move (pendingAnswer);
            pendingAnswer = nullptr;
            callback (ok);
        }

        // Reading empties the log, so each check sees just what happened since the one before. An
        // empty result proves that no dialog, question or error box was asked for in between.
        juce::String takeLog()
        {
            auto text = log.joinIntoString ("\n");
            log.clear();
            return text;
        }

        juce::File commonRoot;
        juce::StringArray log;
        std::function<void (const juce::File&)> pendingFile;
        std::function<void (bool)> pendingAnswer;
    };

    struct PresetBarTest : public EditorTest
    {
        PresetBarTest()
        {
            factoryRoot = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("common-data");
            // The path under .config is the Linux place for application data. The folders are only
            // named here; the tests decide whether they exist before the editor opens.
            userFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile (".config/Corvane/Edittest/Presets");
            factoryFolder = factoryRoot.getChildFile ("Corvane/Edittest/Presets");
        }

        ~PresetBarTest() override
        {
            // The editor goes first, so that it is not working on the folders while they are
            // deleted. Write access is then given back through the whole factory tree, since
            // read-only entries can keep it from being removed.
            close();
            factoryRoot.setReadOnly (false, true);
            factoryRoot.deleteRecursively();
            userFolder.deleteRecursively();
        }

        void openWithFakeSystem()
        {
            // The bar has to exist before it can be given another environment. Tests read the
            // folders and the list directly after this call, so setEnvironment must have brought
            // both up to date for the new factory root.
            open();
            auto fake = std::make_unique<FakeEnvironment> (factoryRoot);
            // The bar owns the fake from the next line on. This plain pointer is for the test's
            // use and is valid only while that bar keeps the environment; another call of this
            // method replaces it.
            system = fake.get();
            bar().setEnvironment (std::move (fake));
        }

        // Usable only between open() and close(), as it goes through the editor.
        Bar& bar() { return *editor().presetBar; }

        // A preset of this product whose gain and mode are the given values.
        juce::File writePreset (const juce::File& file, float gain, float mode = 0.0f)
        {
            // The root tag is the processor's own. FailedLoadIsNeverSavedOver writes a different
            // one to get a file that the bar refuses.
            juce::XmlElement state (processor.getSettingsTag());
            state.setAttribute ("pluginVersion", "1.0.0");
            state.setAttribute ("presetName", file.getFileNameWithoutExtension());
            state.setAttribute ("Gain", gain);
            state.setAttribute ("Mode", mode);
            file.getParentDirectory().createDirectory();
            // An EXPECT, because the ASSERT macros return without a value and do not compile in a
            // method that returns a file.
            EXPECT_TRUE (state.writeTo (file));
            return file;
        }

        float gain() { return parameter (CvTestEditorProcessor::gainIndex).getValue(); }
        float mode() { return parameter (CvTestEditorProcessor::modeIndex).getValue(); }

        // Calls the handler directly and at once, without mouse events, so the effect of a click
        // can be checked on the next line.
        void click (Bar::ButtonIndex index) { bar().buttonClicked (&bar().getButton (index)); }

        juce::File factoryRoot, userFolder, factoryFolder;
        FakeEnvironment* system = nullptr;
    };

    using CvPixelChecks::near;

    // Pixels of an area that have (nearly) the colour.
    int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
    {
        int count = 0;
        // Right and bottom are exclusive, so an area of 16 by 16 looks at exactly 256 pixels.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
        return count;
    }

    // The presets a menu lists, sorted, and how many lines it has in all.
    void listLines (const CvPresetMenuEntry& folder, juce::StringArray& presets, int& lines)
    {
        // Both results are only added to, through every level of the recursion, so a caller starts
        // with an empty array and a count of 0. Folders count as lines but put no name into the
        // array.
        for (const auto& entry : folder.children)
        {
            ++lines;

            if (entry.isFolder())
                listLines (entry, presets, lines);
            else
                presets.add (entry.text);
        }
    }

    double secondsFor (const std::function<void()>& work)
    {
        // The counter gives milliseconds, hence the division to get seconds.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    // A file or folder link, made or replaced.
    void link (const juce::File& at, const juce::String& target)
    {
        // The target is passed on as text and not made absolute, so a relative one is resolved
        // from the folder that holds the link.
        at.getParentDirectory().createDirectory();
        ASSERT_TRUE (juce::File::createSymbolicLink (at, target, true)) << at.getFullPathName();
    }

    // Finds the first item with a custom component and returns that component's first child, the
    // panel inside the wrapper. Width and height are written only when such an item exists, so the
    // caller sets them beforehand.
    juce::Component* customItemContent (const juce::PopupMenu& menu, int& width, int& height)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (auto* custom = it.getItem().customComponent.get())
            {
                custom->getIdealSize (width, height);
                return custom->getNumChildComponents() > 0 ? custom->getChildComponent (0) : nullptr;
            }

        return nullptr;
    }
} // namespace

//==============================================================================
TEST_F (PresetBarTest, ButtonsLabelAndPopupsAsLaidOut)
{
    open();
    auto& b = bar();
    const int w = b.getWidth();
    ASSERT_EQ (w, CvTestEditor::presetBarWidth);

    struct Row
    {
        Bar::ButtonIndex index;
        const char* name;
        const char* text;
        const char* tooltip;
        juce::Rectangle<int> bounds;
    };

    // Neighbouring buttons share a pixel column: save covers x 1 to 24 and load starts at 24;
    // options ends at w - 29, where lock starts. The selection button takes the space that is
    // left, from 68 to w - 71, so it grows with the bar while the others keep their size.
    const Row rows[] = {
        { Bar::saveButton, "Save Button", "S", "Save Current Preset", { 1, 5, 24, 24 } },
        { Bar::loadButton, "Load Button", "L", "Load Preset From File", { 24, 5, 24, 24 } },
        { Bar::previousButton, "Previous Preset", "<", "Previous Preset", { 48, 5, 16, 24 } },
        { Bar::presetSelectionButton, "Preset Pop", "presets", "Preset Selection", { 68, 4, w - 139, 24 } },
        { Bar::nextButton, "Next Preset", ">", "Next Preset", { w - 68, 5, 16, 24 } },
        { Bar::optionsButton, "Preset Pop", "O", "Global Options", { w - 52, 5, 24, 24 } },
        { Bar::lockButton, "Lock Pop Button", "L", "Lock Parameters", { w - 29, 5, 24, 24 } },
    };

    for (const auto& row : rows)
    {
        auto& button = b.getButton (row.index);
        EXPECT_EQ (button.getName(), row.name);
        EXPECT_EQ (button.getButtonText(), row.text) << row.name;
        EXPECT_EQ (button.getTooltip(), row.tooltip) << row.name;
        // The tooltip identifies the row from here on, because two of the buttons are both named
        // "Preset Pop".
        EXPECT_EQ (button.getBounds(), row.bounds) << row.tooltip;
        EXPECT_FALSE (button.getWantsKeyboardFocus()) << row.tooltip;
    }

    auto& label = b.getNameLabel();
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (61, 5, w - 125, 24));
    EXPECT_EQ (label.getName(), "new label");
    EXPECT_EQ (label.getText(), "Default");
    EXPECT_EQ (label.getFont().getHeight(), 12.0f);
    EXPECT_EQ (label.getMinimumHorizontalScale(), 1.0f);
    EXPECT_TRUE (label.getJustificationType() == juce::Justification::centred);
    EXPECT_FALSE (label.isEditableOnSingleClick() || label.isEditableOnDoubleClick());
    EXPECT_LT (b.getIndexOfChildComponent (&label),
               b.getIndexOfChildComponent (&b.getButton (Bar::presetSelectionButton)))
        << "the name lies under the invisible selection button";

    // Each pop-up holds its panel as one item of the panel's size.
    int width = 0, height = 0;
    // The size is filled in as a side effect of this call, so the check of width and height must
    // be a separate statement after it. The same two variables are used again for the options
    // panel.
    EXPECT_EQ (customItemContent (b.getLockPopup(), width, height), editor().getLockSelector());
    EXPECT_EQ (juce::Point<int> (width, height), juce::Point<int> (120, 115)) << "three groups";
    auto* options = processor.getOptionsMenu();
    EXPECT_EQ (customItemContent (b.getOptionsPopup(), width, height), options);
    EXPECT_EQ (juce::Point<int> (width, height), juce::Point<int> (options->getWidth(), options->getHeight()));
}

TEST_F (PresetBarTest, RegistersWithTheProcessorUntilItGoesAndStartsAt235By35)
{
    CvTestEditorProcessor other;
    {
        // Built without an editor, with null as the second argument. The inner block ends its life
        // while the processor still exists, which is what the check after the block needs.
        CvPresetMenu lone (&other, nullptr);
        EXPECT_EQ (lone.getBounds(), juce::Rectangle<int> (0, 0, 235, 35));
        EXPECT_EQ (other.getPresetMenu(), &lone);
        EXPECT_FALSE (lone.getWantsKeyboardFocus());
    }
    EXPECT_EQ (other.getPresetMenu(), nullptr);

    open();
    EXPECT_EQ (processor.getPresetMenu(), &bar());
    close();
    EXPECT_EQ (processor.getPresetMenu(), nullptr);
}

// The folders come from JUCE's locations under the test's HOME (the factory
// root replaced): the user folder is made, the factory folder never.
TEST_F (PresetBarTest, ListsFactoryThenUserPresetsFromTheirFolders)
{
    writePreset (factoryFolder.getChildFile ("Warm.cvp"), 0.1f);
    // Makes sure that no earlier test left the folder behind; otherwise the check that opening
    // creates it would prove nothing.
    ASSERT_FALSE (userFolder.exists());

    openWithFakeSystem();
    EXPECT_TRUE (userFolder.isDirectory()) << "created when missing";
    EXPECT_EQ (bar().getPresetFolders().user, userFolder);
    EXPECT_EQ (bar().getPresetFolders().factory, factoryFolder);
    EXPECT_EQ (bar().getPresetList().size(), 1);

    writePreset (userFolder.getChildFile ("Mine.cvp"), 0.2f);
    writePreset (userFolder.getChildFile ("Live/Stage.cvp"), 0.3f);
    userFolder.getChildFile ("notes.txt").replaceWithText ("not a preset");
    // Files written while the editor is open are picked up by a refresh, so the list is asked for
    // one before it is read.
    bar().refreshPresetList();

    const auto& files = bar().getPresetList().getFiles();
    ASSERT_EQ (files.size(), 3u);
    EXPECT_EQ (files[0].getFileName(), "Warm.cvp") << "factory first";

    // The pop-up's items, depth first: the factory preset has id 1, the two
    // user presets (one in a sub-menu) follow.
    juce::StringArray items;
    // Runs through the sub-menus too. The filter on positive ids drops the six commands, the
    // separators and the headings.
    for (juce::PopupMenu::MenuItemIterator it (bar().getPresetPopup(), true); it.next();)
        if (it.getItem().itemID > 0)
            items.add (it.getItem().text + " " + juce::String (it.getItem().itemID));
    ASSERT_EQ (items.size(), 3);
    EXPECT_EQ (items[0], "Warm 1");
    // The user folder holds a file and a folder, and the file system decides which comes first, so
    // either preset may be number 2.
    EXPECT_TRUE (items.contains ("Mine 2") || items.contains ("Mine 3")) << items.joinIntoString (", ");
    EXPECT_TRUE (items.contains ("Stage 2") || items.contains ("Stage 3")) << items.joinIntoString (", ");
    // The ids and the flat list must agree, whatever the order: the item with id 3 has to name
    // files[2].
    for (int id = 1; id <= 3; ++id)
        EXPECT_TRUE (items.contains (files[(size_t) id - 1].getFileNameWithoutExtension() + " " + juce::String (id)))
            << "item " << id << " loads entry " << id - 1;

    close();
    // With the factory root gone, a new editor must manage without it. The two user presets are
    // still on disk and make up the whole list.
    factoryRoot.deleteRecursively();
    openWithFakeSystem();
    EXPECT_FALSE (factoryFolder.exists()) << "the factory folder is never created";
    EXPECT_EQ (bar().getPresetList().size(), 2);
}

// A, B in the factory folder and C in the user folder, in list order.
TEST_F (PresetBarTest, StepsRoundTheListBothWays)
{
    writePreset (factoryFolder.getChildFile ("A.cvp"), 0.1f);
    writePreset (factoryFolder.getChildFile ("B.cvp"), 0.2f);
    writePreset (userFolder.getChildFile ("C.cvp"), 0.3f);
    openWithFakeSystem();

    const auto& files = bar().getPresetList().getFiles();
    ASSERT_EQ (files.size(), 3u);
    // A and B may come in either order, so later checks ask for the name at an index. C is sure to
    // be last, since user presets follow the factory ones.
    auto nameAt = [&] (int i) { return files[(size_t) i].getFileNameWithoutExtension(); };
    ASSERT_EQ (nameAt (2), "C");

    bar().loadPresetAtIndex (2);
    EXPECT_EQ (processor.getPresetName(), "C");
    EXPECT_FLOAT_EQ (gain(), 0.3f);

    click (Bar::nextButton);
    EXPECT_EQ (processor.getPresetName(), nameAt (0)) << "next from the last comes round to the first";
    EXPECT_EQ (bar().getCurrentIndex(), 0);
    // The processor keeps a copy of the place, which outlives the editor; the end of this test
    // depends on it.
    EXPECT_EQ (processor.currentPresetIndex, 0);

    click (Bar::previousButton);
    EXPECT_EQ (processor.getPresetName(), "C") << "previous from the first comes round to the last";
    EXPECT_EQ (bar().getCurrentIndex(), 2);

    // Choosing from the pop-up moves the place that next and previous start from.
    const int idOfB = files[0].getFileName() == "B.cvp" ? 1 : 2;
    bar().presetMenuFinished (idOfB);
    EXPECT_EQ (processor.getPresetName(), "B");
    EXPECT_EQ (bar().getShownPresetName(), "B");
    EXPECT_EQ (bar().getNameLabel().getText(), "B");
    click (Bar::nextButton);
    // The next index has the same number as B's id: from id 1, index 0, the step goes to index 1;
    // from id 2, index 1, it goes to index 2, which is C.
    EXPECT_EQ (processor.getPresetName(), nameAt (idOfB == 1 ? 1 : 2));
    EXPECT_EQ (bar().getCurrentPresetFile(), files[(size_t) bar().getCurrentIndex()]);

    // A new editor starts from the processor's place in the list.
    const int place = processor.currentPresetIndex;
    openWithFakeSystem();
    EXPECT_EQ (bar().getCurrentIndex(), place);
    EXPECT_EQ (bar().getCurrentPresetFile(), juce::File()) << "the current file is not kept across editors";
}

TEST_F (PresetBarTest, EmptyFoldersStepNowhere)
{
    openWithFakeSystem();
    // A name that no preset and no reset would give, so any load or reset caused by the two clicks
    // shows up.
    processor.setPresetName ("Kept");
    const float before = gain();

    // With no entries there is no index to step to, in either direction, so both clicks must leave
    // without loading anything.
    click (Bar::nextButton);
    click (Bar::previousButton);
    EXPECT_EQ (processor.getPresetName(), "Kept");
    EXPECT_EQ (gain(), before);
    EXPECT_EQ (bar().getCurrentPresetFile(), juce::File());
}

TEST_F (PresetBarTest, SaveAsNamesThePresetAfterItsFileWithTheCvpExtension)
{
    openWithFakeSystem();
    parameter (CvTestEditorProcessor::gainIndex).setValueFromUI (0.625f);

    click (Bar::saveButton);
    EXPECT_EQ (system->takeLog(), "save dialog in " + userFolder.getFullPathName());
    // Another extension on purpose: ".preset" is replaced by ".cvp", not followed by it, and no
    // file may appear under the name as typed.
    system->choose (userFolder.getChildFile ("Bright Lead.preset"));

    const auto written = userFolder.getChildFile ("Bright Lead.cvp");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (userFolder.getChildFile ("Bright Lead.preset").exists());
    EXPECT_EQ (processor.getPresetName(), "Bright Lead");
    EXPECT_EQ (bar().getNameLabel().getText(), "Bright Lead");
    EXPECT_EQ (bar().getCurrentPresetFile(), written);
    EXPECT_EQ (bar().getPresetList().size(), 1) << "the list is refreshed";
    // The name inside the file is read back from disk, since the new name has to reach the
    // processor before its state is written. In the other order the file would hold the previous
    // name.
    EXPECT_EQ (juce::parseXML (written)->getStringAttribute ("presetName"), "Bright Lead")
        << "the file stores the new name";

    // Cancelling a dialog changes nothing.
    click (Bar::saveButton);
    // An empty juce::File is how a cancelled dialog answers, here and in the other tests.
    system->choose (juce::File());
    EXPECT_EQ (bar().getCurrentPresetFile(), written);
    EXPECT_EQ (userFolder.findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST_F (PresetBarTest, SaveWritesTheCurrentFileOrAsksForANameWhenThereIsNone)
{
    const auto user = writePreset (userFolder.getChildFile ("Pad.cvp"), 0.4f);
    // Lies one folder below the factory folder, so a check that looked just at the file's direct
    // parent would miss it.
    const auto factory = writePreset (factoryFolder.getChildFile ("Deep/Bass.cvp"), 0.5f);
    openWithFakeSystem();

    // No current file yet: Save asks for one.
    bar().presetMenuFinished (CvPresetList::savePresetId);
    EXPECT_TRUE (system->takeLog().startsWith ("save dialog in ")) << "a new bar has no file to save into";
    system->choose (juce::File());

    // A user preset is written in place under its file's name.
    bar().loadPreset (user);
    // Differs from the file's name, so the test can tell that Save takes the name from the file
    // and puts it back into the processor.
    processor.setPresetName ("Renamed meanwhile");
    parameter (CvTestEditorProcessor::gainIndex).setValueFromUI (0.9f);
    bar().presetMenuFinished (CvPresetList::savePresetId);
    // Nothing in the log means that neither a dialog nor an error box was needed.
    EXPECT_EQ (system->takeLog(), "");
    EXPECT_EQ (processor.getPresetName(), "Pad");
    EXPECT_FLOAT_EQ ((float) juce::parseXML (user)->getDoubleAttribute ("Gain"), 0.9f);

    // A factory preset, however deep, is not overwritten by Save...
    bar().loadPreset (factory);
    bar().presetMenuFinished (CvPresetList::savePresetId);
    EXPECT_TRUE (system->takeLog().startsWith ("save dialog in "));
    system->choose (juce::File());
    EXPECT_FLOAT_EQ ((float) juce::parseXML (factory)->getDoubleAttribute ("Gain"), 0.5f);

    // ...unless the product saves without that check.
    bar().setSaveChecksFactoryFolder (false);
    parameter (CvTestEditorProcessor::gainIndex).setValueFromUI (0.75f);
    bar().presetMenuFinished (CvPresetList::savePresetId);
    EXPECT_EQ (system->takeLog(), "");
    EXPECT_FLOAT_EQ ((float) juce::parseXML (factory)->getDoubleAttribute ("Gain"), 0.75f);
}

TEST_F (PresetBarTest, LoadFromDiskStartsInTheUserFolderAndKeepsTheListPlace)
{
    writePreset (userFolder.getChildFile ("One.cvp"), 0.1f);
    // Outside both preset folders, so it has no index in the list. The fixture does not remove
    // this folder either, which is why the test deletes it at the end.
    const auto elsewhere = writePreset (
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads/Shared.cvp"), 0.8f);
    openWithFakeSystem();
    bar().loadPresetAtIndex (0);

    bar().presetMenuFinished (CvPresetList::loadPresetId);
    EXPECT_EQ (system->takeLog(), "open dialog in " + userFolder.getFullPathName());
    system->choose (elsewhere);

    EXPECT_EQ (processor.getPresetName(), "Shared");
    EXPECT_FLOAT_EQ (gain(), 0.8f);
    EXPECT_EQ (bar().getCurrentPresetFile(), elsewhere);
    // The current file and the place in the list are separate: the file is now Shared.cvp, while
    // next and previous still start from entry 0.
    EXPECT_EQ (bar().getCurrentIndex(), 0);

    click (Bar::loadButton);
    system->choose (juce::File());
    EXPECT_EQ (bar().getCurrentPresetFile(), elsewhere) << "cancelled";
    elsewhere.getParentDirectory().deleteRecursively();
}

TEST_F (PresetBarTest, DeleteAsksFirstThenRemovesTheFileAndResets)
{
    const auto user = writePreset (userFolder.getChildFile ("Old.cvp"), 0.9f);
    const auto factory = writePreset (factoryFolder.getChildFile ("Stock.cvp"), 0.8f);
    openWithFakeSystem();
    // Gives the reset something to undo in the rack as well; after the delete the manager must
    // report 2 slots.
    ModulationManager::of (processor)->addModulator();

    bar().loadPreset (user);
    bar().presetMenuFinished (CvPresetList::deletePresetId);
    EXPECT_EQ (system->takeLog(), "delete question for 'Old'");
    system->answer (false);
    EXPECT_TRUE (user.existsAsFile()) << "cancelled";
    EXPECT_EQ (processor.getPresetName(), "Old");

    // The refused question is used up, so the command has to ask again before there is anything to
    // answer.
    bar().presetMenuFinished (CvPresetList::deletePresetId);
    system->answer (true);
    EXPECT_FALSE (user.exists());
    EXPECT_EQ (processor.getPresetName(), "Default");
    EXPECT_EQ (bar().getNameLabel().getText(), "Default");
    // The preset had set the gain to 0.9, so 0.5 can come only from the reset and not from values
    // left in place.
    EXPECT_FLOAT_EQ (gain(), 0.5f) << "reset to defaults";
    EXPECT_EQ (ModulationManager::of (processor)->getNumSlots(), 2);
    // What remains is the factory preset Stock; the deleted user preset must no longer be offered
    // for stepping.
    EXPECT_EQ (bar().getPresetList().size(), 1) << "the list is refreshed";

    // A factory preset goes too when the file system allows it.
    bar().loadPreset (factory);
    bar().presetMenuFinished (CvPresetList::deletePresetId);
    system->answer (true);
    EXPECT_FALSE (factory.exists());
    EXPECT_EQ (bar().getPresetList().size(), 0);

    // The file is gone already: the reset still happens.
    processor.setPresetName ("Again");
    bar().presetMenuFinished (CvPresetList::deletePresetId);
    system->answer (true);
    EXPECT_EQ (processor.getPresetName(), "Default");
}

TEST_F (PresetBarTest, ResetAndRandomiseKeepTheFileAndThePlace)
{
    const auto user = writePreset (userFolder.getChildFile ("Keep.cvp"), 0.9f);
    openWithFakeSystem();
    bar().loadPresetAtIndex (0);

    // The new gain is random and cannot be checked, so the test looks at the name, which stays
    // "Keep" until the reset.
    bar().presetMenuFinished (CvPresetList::randomizeId);
    EXPECT_EQ (processor.getPresetName(), "Keep");
    bar().presetMenuFinished (CvPresetList::resetToDefaultsId);
    EXPECT_EQ (bar().getNameLabel().getText(), "Default");
    EXPECT_FLOAT_EQ (gain(), 0.5f);
    // A reset changes values and name but not the file, so a Save straight after it would write
    // the defaults into Keep.cvp.
    EXPECT_EQ (bar().getCurrentPresetFile(), user);
    EXPECT_EQ (bar().getCurrentIndex(), 0);

    // A JUCE pop-up gives 0 when it closes without a choice, which is why no item that does
    // something may have that id.
    bar().presetMenuFinished (0);
    EXPECT_EQ (system->takeLog(), "") << "a dismissed pop-up does nothing";
}

// A write that fails says so and leaves the name and the current file alone.
TEST_F (PresetBarTest, FailedSaveIsReportedAndChangesNothing)
{
    const auto pad = writePreset (userFolder.getChildFile ("Pad.cvp"), 0.4f);
    openWithFakeSystem();
    bar().loadPreset (pad);

    click (Bar::saveButton);
    // The folder does not exist, so the file cannot be written. The log then holds two lines, the
    // dialog and the error, and the next check cuts off the first.
    system->choose (userFolder.getChildFile ("no such folder/Lost.cvp"));
    EXPECT_EQ (system->takeLog().fromFirstOccurrenceOf ("\n", false, false), "error box for Lost.cvp");
    EXPECT_EQ (processor.getPresetName(), "Pad");
    EXPECT_EQ (bar().getNameLabel().getText(), "Pad");
    EXPECT_EQ (bar().getCurrentPresetFile(), pad);

    // The current file has turned into a folder behind the bar's back.
    pad.deleteFile();
    // A folder in the file's place makes the write fail whatever the access rights are, so the
    // test does not depend on the user it runs as.
    pad.createDirectory();
    processor.setPresetName ("Edited");
    // Puts the processor's name into the label first, so that a label still reading "Edited" after
    // the save shows it was left alone.
    bar().updatePresetName();
    bar().presetMenuFinished (CvPresetList::savePresetId);
    EXPECT_EQ (system->takeLog(), "error box for Pad.cvp");
    EXPECT_EQ (processor.getPresetName(), "Edited");
    EXPECT_EQ (bar().getNameLabel().getText(), "Edited");
    EXPECT_EQ (bar().getCurrentPresetFile(), pad);
}

TEST_F (PresetBarTest, FailedSaveShowsAWarningBox)
{
    // The real system's side: the failed write shows a warning with one button.
    const auto real = writePreset (userFolder.getChildFile ("Real.cvp"), 0.3f);
    // Opened without the fake, so the failure goes through the bar's own environment and brings up
    // a real message box.
    open();
    bar().loadPreset (real);
    real.deleteFile();
    real.createDirectory();

    bar().savePreset();
    // The box may appear with a delay, so the loop runs for a moment before the open boxes are
    // looked at.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (warningTitles().joinIntoString (", "), "Preset Not Saved (warning, 1 button)");
    EXPECT_EQ (processor.getPresetName(), "Real");
}

// A file that failed to load names the preset "Error Loading Preset", changes
// no parameter, lock or modulator, and is never written over by Save.
TEST_F (PresetBarTest, FailedLoadIsNeverSavedOver)
{
    // Two ways to fail: this file is well-formed XML with another product's root tag, the next has
    // the right tag but breaks off inside an attribute. Both contain a gain of 0.1, so a partial
    // load would show.
    const auto foreign = userFolder.getChildFile ("Other Product.cvp");
    foreign.getParentDirectory().createDirectory();
    foreign.replaceWithText ("<?xml version=\"1.0\"?>\n<PENDRELSETTINGS presetName=\"Theirs\" Gain=\"0.1\"/>");
    const auto damaged = userFolder.getChildFile ("Damaged.cvp");
    damaged.replaceWithText ("<EDITTESTSETTINGS presetName=\"Half\" Gain=\"0.1");
    openWithFakeSystem();

    for (const auto& file : { foreign, damaged })
    {
        const auto before = file.loadFileAsString();
        // Set again for each file to a value that neither of them holds. Together with the lock
        // and the slot count it shows that a refused file is turned down before anything is
        // applied.
        parameter (CvTestEditorProcessor::gainIndex).setValueFromUI (0.66f);
        processor.setParameterLocked (CvTestEditorProcessor::widthIndex, true);
        const int slots = ModulationManager::of (processor)->getNumSlots();

        bar().loadPreset (file);
        // Gives any update of the name that was posted to the message thread time to arrive before
        // the label is read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_EQ (bar().getNameLabel().getText(), "Error Loading Preset") << file.getFileName();
        EXPECT_FLOAT_EQ (gain(), 0.66f) << file.getFileName();
        EXPECT_TRUE (processor.isParameterLocked (CvTestEditorProcessor::widthIndex));
        EXPECT_EQ (ModulationManager::of (processor)->getNumSlots(), slots);
        EXPECT_EQ (bar().getCurrentPresetFile(), file) << "it still becomes the current file";

        bar().presetMenuFinished (CvPresetList::savePresetId);
        // The failed file is the current one and lies in the user folder, where Save would
        // normally write in place. It has to ask for a name instead, or it would replace data it
        // could not read.
        EXPECT_TRUE (system->takeLog().startsWith ("save dialog in ")) << file.getFileName();
        system->choose (juce::File());
        EXPECT_EQ (file.loadFileAsString(), before) << file.getFileName() << " is left as it was";
    }

    // Deleting it names the file, not the error the bar shows.
    bar().presetMenuFinished (CvPresetList::deletePresetId);
    EXPECT_EQ (system->takeLog(), "delete question for 'Damaged'");
    system->answer (false);
    EXPECT_TRUE (damaged.existsAsFile());

    // Saving under a new name makes that file the one Save writes to.
    bar().presetMenuFinished (CvPresetList::savePresetId);
    system->choose (userFolder.getChildFile ("Rescued.cvp"));
    // The second Save finds a good current file and writes without asking. The log is read once
    // for both, so it holds the single dialog of the first Save.
    bar().presetMenuFinished (CvPresetList::savePresetId);
    EXPECT_EQ (system->takeLog(), "save dialog in " + userFolder.getFullPathName());
    EXPECT_EQ (processor.getPresetName(), "Rescued");
}

// A locked group keeps its values when a preset loads; the lock button shows
// the accent colour while anything is locked.
TEST_F (PresetBarTest, LockedGroupsKeepTheirValuesAndTheLockButtonShowsIt)
{
    const auto preset = writePreset (userFolder.getChildFile ("Hard.cvp"), 0.1f, 1.0f);
    openWithFakeSystem();
    // Fixes the skin, so that the accent, text and background colours below are those of the light
    // one.
    processor.getDarkModeOption()->value = 0.0f;
    tick();

    auto* gainGroup = editor().getLockSelector()->getToggle (0);
    ASSERT_EQ (gainGroup->getButtonText(), "Gain");
    // Changing the state without a notification and then calling the handler runs it exactly once,
    // as a click would. The same pair unlocks the group further down.
    gainGroup->setToggleState (true, juce::dontSendNotification);
    editor().getLockSelector()->buttonClicked (gainGroup);

    bar().loadPreset (preset);
    EXPECT_FLOAT_EQ (gain(), 0.5f) << "locked";
    EXPECT_FLOAT_EQ (mode(), 1.0f) << "not locked";

    // Button bounds count from the bar and the snapshot from the editor, so the bar's position is
    // added.
    const auto lockArea = bar().getButton (Bar::lockButton).getBounds() + bar().getPosition();
    // Two pixels in from the corner lies inside the outline but clear of the padlock, which starts
    // four pixels in, so the colour there is the fill alone.
    const juce::Point<int> corner (lockArea.getX() + 2, lockArea.getY() + 2);
    // Zero alpha, so nothing is filled. The colour follows the locks only when updateLockLight()
    // is called, not when the group is toggled.
    EXPECT_EQ (bar().getLockButtonLook().fillColour.getARGB(), 0x00ffffffu) << "not before the poll";
    bar().updateLockLight();
    EXPECT_EQ (bar().getLockButtonLook().fillColour.getARGB(), CvTestEditor::lightAccent);
    auto image = SnapshotSupport::snapshot (editor(), "preset-bar-locked-light");
    EXPECT_TRUE (near (image.getPixelAt (corner.x, corner.y), juce::Colour (CvTestEditor::lightAccent)));
    // Taking four pixels off each side of the 24 by 24 button leaves the 16 by 16 square of the
    // icon, without the outline.
    EXPECT_GT (countPixels (image, lockArea.reduced (4), juce::Colour (CvTestEditor::lightText)), 40)
        << "the padlock stays visible over the fill";

    gainGroup->setToggleState (false, juce::dontSendNotification);
    editor().getLockSelector()->buttonClicked (gainGroup);
    bar().updateLockLight();
    image = SnapshotSupport::snapshot (editor(), "preset-bar-unlocked-light");
    EXPECT_TRUE (near (image.getPixelAt (corner.x, corner.y), juce::Colour (CvTestEditor::lightBackground)));
}

TEST_F (PresetBarTest, BarAndLogoTakeTheTextColourOfBothSkins)
{
    struct Row
    {
        const char* name;
        float darkMode;
        juce::uint32 background;
        juce::uint32 text;
    };

    // Dark comes twice, so that a colour which is set once and not changed back with the skin is
    // found on the third row.
    const Row rows[] = {
        { "dark", 1.0f, CvTestEditor::darkBackground, CvTestEditor::darkText },
        { "light", 0.0f, CvTestEditor::lightBackground, CvTestEditor::lightText },
        { "dark again", 1.0f, CvTestEditor::darkBackground, CvTestEditor::darkText },
    };

    open();
    const auto origin = bar().getPosition();
    const int w = bar().getWidth();

    for (const auto& row : rows)
    {
        processor.getDarkModeOption()->value = row.darkMode;
        tick();
        const auto image = SnapshotSupport::snapshot (editor(), juce::String ("preset-bar-") + row.name);
        const juce::Colour text (row.text), background (row.background);

        // The outline round the name, one pixel wide.
        EXPECT_TRUE (near (image.getPixelAt (origin.x + 100, origin.y + 5), text)) << row.name;
        EXPECT_TRUE (near (image.getPixelAt (origin.x + 100, origin.y + 6), background)) << row.name;
        EXPECT_TRUE (near (image.getPixelAt (origin.x + 47, origin.y + 20), text)) << row.name;

        // Every icon is drawn in the text colour and in nothing else but the background.
        const juce::Rectangle<int> icons[] = { { 5, 9, 16, 16 },  { 28, 8, 18, 18 },     { w - 48, 9, 16, 16 },
                                               { 46, 9, 16, 16 }, { w - 66, 9, 16, 16 }, { w - 25, 9, 16, 16 } };
        for (const auto& icon : icons)
        {
            const auto area = icon + origin;
            // The tolerance is wider than the default of 8, so pixels slightly blended at the
            // icon's edges still count for one of the two colours.
            const int inText = countPixels (image, area, text, 24);
            const int inBackground = countPixels (image, area, background, 24);
            EXPECT_GT (inText, 30) << row.name << " icon at " << icon.toString();
            // Two thirds of a 16 by 16 icon is 170 pixels, so at least 171 must be near the text
            // or the background colour. The rest may be softened edges; an icon in a third colour
            // would fail.
            EXPECT_GT (inText + inBackground, area.getWidth() * area.getHeight() * 2 / 3)
                << row.name << " icon at " << icon.toString() << ": no other colour but its edges";
        }

        // The button outlines of the save, load, options and lock buttons; the
        // stepping and selection buttons draw nothing.
        EXPECT_TRUE (near (image.getPixelAt (origin.x + 1 + 12, origin.y + 5), text)) << row.name << ": save box";
        EXPECT_TRUE (near (image.getPixelAt (origin.x + w - 52 + 12, origin.y + 5), text)) << row.name;
        EXPECT_TRUE (near (image.getPixelAt (origin.x + 68 + 40, origin.y + 4), background))
            << row.name << ": the selection area is invisible";
        EXPECT_EQ (bar().getNameLabel().findColour (juce::Label::textColourId).getARGB(), row.text) << row.name;

        // The word mark in the logo.
        const auto logoArea = juce::Rectangle<int> (4, 2, 164, 24) + editor().logo.getPosition();
        EXPECT_GT (countPixels (image, logoArea, text, 24), 300) << row.name;
        EXPECT_EQ (editor().logo.getLogoColour().getARGB(), row.text);
    }
}

TEST_F (PresetBarTest, OptionsButtonRefreshesTheMenuFromTheFile)
{
    open();
    auto* tooltips = processor.getTooltipsOption();
    // Changes the stored value to off while the option in memory is set to on, as if another
    // instance had saved its choice. The click must read the file again for the row to show off.
    processor.getOptionsFile()->setValue (tooltips->key, 0.0);
    processor.getOptionsFile()->saveIfNeeded();
    tooltips->value = 1.0f;

    click (Bar::optionsButton);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The pop-up is taken down before the rows are read, so it is not left open for the next test.
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Without this flag the test would pass if no row had the option's name, since the check
    // inside the loop would not run at all.
    bool foundRow = false;
    for (auto* row : processor.getOptionsMenu()->getToggleRows())
        if (row->getButtonText() == tooltips->name)
        {
            foundRow = true;
            EXPECT_FALSE (row->getToggleState()) << "another instance switched tooltips off";
        }
    EXPECT_TRUE (foundRow);
}

// Pop-ups and boxes that answer after the editor closed touch nothing.
TEST_F (PresetBarTest, AnswersAfterTheEditorClosedAreIgnored)
{
    const auto user = writePreset (userFolder.getChildFile ("Stays.cvp"), 0.2f);
    open();
    bar().loadPreset (user);
    // Loading gave the name "Stays", and a reset would make it "Default". A third name shows
    // either of them if a late answer gets through.
    processor.setPresetName ("Untouched");

    click (Bar::presetSelectionButton);
    bar().deletePreset();
    // Lets the pop-up and the question appear while the editor is open, so that both are still
    // waiting when it closes.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    close();

    // OK in the delete question, then the pop-up closes.
    auto* modal = juce::ModalComponentManager::getInstance();
    // Counts down because ending a modal component can take it off the list, which would shift the
    // ones after it.
    for (int i = modal->getNumModalComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            alert->exitModalState (1);
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_TRUE (user.existsAsFile());
    EXPECT_EQ (processor.getPresetName(), "Untouched");

    // Many editors opened and closed with their pop-ups showing.
    for (int i = 0; i < 10; ++i)
    {
        // Each round closes the editor before its two pop-ups, so their callbacks arrive when the
        // bar is gone. The short runs of the loop deliver them within the round.
        open();
        click (Bar::lockButton);
        click (Bar::optionsButton);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        close();
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    EXPECT_EQ (processor.getPresetMenu(), nullptr);
}

// A state loaded on a host thread reaches the bar only through the message thread.
TEST_F (PresetBarTest, NameFromAnotherThreadArrivesThroughTheMessageThread)
{
    open();
    juce::XmlElement state (processor.getSettingsTag());
    state.setAttribute ("presetName", "From The Host");
    juce::MemoryBlock data;
    // Packs the XML into the binary form in which hosts store and return a plug-in's state.
    juce::AudioProcessor::copyXmlToBinary (state, data);

    std::thread host ([&] { processor.setStateInformation (data.getData(), (int) data.getSize()); });
    // The thread has ended before anything is checked, but the message loop has not run since. The
    // processor must have the new name by now and the label must not.
    host.join();

    EXPECT_EQ (processor.getPresetName(), "From The Host");
    EXPECT_EQ (bar().getNameLabel().getText(), "Default") << "not set from the host's thread";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (bar().getNameLabel().getText(), "From The Host");

    // Reset on the message thread shows at once.
    processor.resetToDefaults();
    EXPECT_EQ (bar().getNameLabel().getText(), "Default");
}

// Links made by hand or by sync tools: each folder is listed once however
// many paths lead to it, and the editor opens at once. Before, paths were
// compared as texts, one link deep: these trees listed thousands of lines
// or kept the editor from opening at all.
TEST_F (PresetBarTest, FolderLinksListEachFolderOnce)
{
    // Beside the user folder and not in it, so a folder here reaches the menu only through a link.
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elsewhere");
    auto path = [] (const juce::File& f) { return f.getFullPathName(); };

    struct Tree
    {
        const char* what;
        std::function<void()> build;
        juce::String presets;
        int lines;
    };

    // Each preset name once, joined.
    auto distinct = [] (juce::StringArray names)
    {
        // Works on a copy, so the caller's array keeps its duplicates for the count. The sort goes
        // by text, which is why P10 comes before P2 in the expected string.
        names.removeDuplicates (false);
        names.sort (false);
        return names.joinIntoString (" ");
    };

    const Tree trees[] = {
        { "a link back to the preset folder, written the long way",
          [&]
          {
              writePreset (userFolder.getChildFile ("Q.cvp"), 0.1f);
              writePreset (userFolder.getChildFile ("Set/P.cvp"), 0.2f);
              // Relative to Set, the path goes up, into Set and up again, which is the preset
              // folder. The four lines are Q, Set, P and Up, with Up left empty.
              link (userFolder.getChildFile ("Set/Up"), "../Set/..");
          },
          "P Q", 4 },
        { "a link to the preset folder through another link",
          [&]
          {
              writePreset (userFolder.getChildFile ("Q.cvp"), 0.1f);
              writePreset (userFolder.getChildFile ("Set/P.cvp"), 0.2f);
              link (elsewhere.getChildFile ("Alias"), path (userFolder));
              // Two links have to be followed before the preset folder is recognised; resolving
              // just the first leads to a path that looks new.
              link (userFolder.getChildFile ("Set/Up"), path (elsewhere.getChildFile ("Alias")));
          },
          "P Q", 4 },
        { "eight aliases of a folder inside it",
          [&]
          {
              const auto shared = elsewhere.getChildFile ("Shared");
              writePreset (shared.getChildFile ("S1.cvp"), 0.1f);
              writePreset (shared.getChildFile ("S2.cvp"), 0.2f);
              link (userFolder.getChildFile ("Shared"), path (shared));

              // The first four spell the same folder in different ways and the fifth is relative.
              // The last three form a chain: Alias8 leads to Alias7, that to Alias6, and that to
              // Alias1. All eight appear as empty sub-menus, so the lines are 1 for Shared, 2
              // presets and 8 aliases, 11 in all.
              const juce::String targets[] = { path (shared),
                                               path (elsewhere) + "/./Shared",
                                               path (elsewhere) + "//Shared",
                                               path (shared) + "/../Shared",
                                               "../Shared/../Shared",
                                               "Alias1",
                                               "Alias6",
                                               "./Alias7" };
              for (int i = 0; i < 8; ++i)
                  link (shared.getChildFile ("Alias" + juce::String (i + 1)), targets[i]);
          },
          "S1 S2", 1 + 2 + 8 },
        { "two links to the next folder, sixteen levels deep",
          [&]
          {
              // Each folder links twice to the next, so 2 to the power of 15, or 32768, paths lead
              // to the last one. Listing a folder's content once keeps it to 47 lines: Start, 16
              // presets and 15 pairs of links, one link of a pair being empty.
              for (int level = 0; level < 16; ++level)
              {
                  const auto folder = elsewhere.getChildFile ("L" + juce::String (level));
                  writePreset (folder.getChildFile ("P" + juce::String (level) + ".cvp"), 0.1f);

                  if (level < 15)
                      for (const char* name : { "A", "B" })
                          link (folder.getChildFile (name),
                                path (elsewhere.getChildFile ("L" + juce::String (level + 1))));
              }

              link (userFolder.getChildFile ("Start"), path (elsewhere.getChildFile ("L0")));
          },
          "P0 P1 P10 P11 P12 P13 P14 P15 P2 P3 P4 P5 P6 P7 P8 P9", 1 + 16 + 15 * 2 },
        { "a link to a folder elsewhere",
          [&]
          {
              writePreset (elsewhere.getChildFile ("Other/O.cvp"), 0.1f);
              writePreset (elsewhere.getChildFile ("Other/Sub/O2.cvp"), 0.2f);
              // No loop here: a link that leaves the preset folder is followed normally,
              // sub-folder included. The lines are Elsewhere, O, Sub and O2.
              link (userFolder.getChildFile ("Elsewhere"), path (elsewhere.getChildFile ("Other")));
          },
          "O O2", 4 },
    };

    for (const auto& tree : trees)
    {
        SCOPED_TRACE (tree.what);
        // The previous editor must be gone before its folders are replaced, and the new tree
        // complete before the next one opens and lists it.
        close();
        userFolder.deleteRecursively();
        elsewhere.deleteRecursively();
        tree.build();

        const auto seconds = secondsFor ([this] { open(); });
        // Wide enough for a slow machine; what it is meant to catch is a walk that multiplies with
        // the number of paths.
        EXPECT_LT (seconds, 30.0) << "the editor opens";

        juce::StringArray presets;
        int lines = 0;
        listLines (bar().getPresetList().getUserMenu(), presets, lines);
        EXPECT_EQ (lines, tree.lines) << "opened in " << seconds << " s";
        // The count finds a preset listed twice and the next check a wrong or missing one, which
        // the count alone could not tell apart.
        EXPECT_EQ (presets.size(), juce::StringArray::fromTokens (tree.presets, false).size()) << "each preset once";
        EXPECT_EQ (distinct (presets), tree.presets);
        EXPECT_EQ (bar().getPresetList().size(), presets.size()) << "stepping covers what the menu lists";
    }

    close();
    elsewhere.deleteRecursively();
}

#if JUCE_LINUX || JUCE_MAC
namespace
{
    // Lets go of a reader stuck on a pipe: every 30 s, a writer opens the
    // pipe and closes it again, which ends the reader's wait with nothing
    // read. Remembers whether it ever had to.
    struct PipeWatch : private juce::Thread
    {
        explicit PipeWatch (const juce::File& pipeToWatch)
            : juce::Thread ("pipe watch"),
              pipe (pipeToWatch)
        {
            // Started in the body, when the event and the flag below are already constructed, as
            // run() uses them at once.
            startThread();
        }

        ~PipeWatch() override
        {
            signalThreadShouldExit();
            // The thread may be in its 30 s wait, so the event wakes it after the exit flag is
            // set. stopThread then waits up to 5 s for it to finish, before the members it uses
            // are destroyed.
            stop.signal();
            stopThread (5000);
        }

        void run() override
        {
            while (! threadShouldExit())
            {
                // True means the event was signalled and the watch is over; false means that 30 s
                // have passed and it is time to look at the pipe.
                if (stop.wait (30000))
                    return;

                // With O_NONBLOCK, opening a pipe for writing fails at once when nobody has it
                // open for reading. A valid descriptor therefore shows that a reader is there, and
                // the watch itself cannot get stuck.
                const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

                if (fd >= 0)
                {
                    // Set before the pipe is closed, because closing lets the reader go on, and
                    // the test may look at the flag straight after.
                    released = true;
                    ::close (fd);
                }
            }
        }

        juce::File pipe;
        juce::WaitableEvent stop;
        // Atomic, as the watch thread sets it and the test thread reads it. The tests use exchange
        // (false), which reads and clears in one step, so each check covers just its own stretch.
        std::atomic<bool> released { false };
    };
} // namespace

// Names in a preset folder that are not presets: listed like any file with
// the extension, never opened by the listing, and loading them fails at
// once with "Error Loading Preset", leaving everything else as it was.
// Before, the pipe held the message thread until a writer came, /dev/zero
// filled the memory until the plug-in crashed, and an oversized file was read
// whole.
TEST_F (PresetBarTest, OnlyRegularFilesOfAPresetsSizeAreLoaded)
{
    auto padded = [this] (const juce::String& name, juce::int64 size)
    {
        const auto file = writePreset (userFolder.getChildFile (name + ".cvp"), 0.9f, 1.0f);
        // A JUCE file stream starts at the end of an existing file, so the line feeds follow the
        // preset. White space after the root element is valid XML, which leaves size as the only
        // thing that can be wrong.
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.writeRepeatedByte ('\n', (size_t) (size - file.getSize())));
    };

    // The two sizes lie one byte apart, on either side of the limit: exactly maxFileBytes must
    // load, one more must not.
    padded ("Fits", CvOutsideXml::maxFileBytes);
    padded ("Huge", CvOutsideXml::maxFileBytes + 1);
    const auto pipe = userFolder.getChildFile ("Pipe.cvp");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    link (userFolder.getChildFile ("Zero.cvp"), "/dev/zero");
    const auto folderNamedLikeAPreset = userFolder.getChildFile ("Folder.cvp");
    folderNamedLikeAPreset.createDirectory();

    // Has to run before the editor opens; if the listing did read the pipe, nothing else would end
    // that wait.
    PipeWatch watch (pipe);
    open();
    EXPECT_FALSE (watch.released.exchange (false)) << "the listing opened the pipe";

    juce::StringArray presets;
    int lines = 0;
    listLines (bar().getPresetList().getUserMenu(), presets, lines);
    presets.sort (false);
    EXPECT_EQ (presets.joinIntoString (" "), "Fits Huge Pipe Zero");
    // Four names with the extension and Folder.cvp, which becomes a sub-menu in spite of its name
    // and so has no index. It is loaded by its path in the rows below.
    EXPECT_EQ (lines, 5) << "and the folder, as a sub-menu";

    const auto& files = bar().getPresetList().getFiles();
    auto indexOf = [&files] (const juce::String& name)
    {
        // Looks the index up by name, as the order of the files is not known. A name that is not
        // listed gives -1.
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i].getFileNameWithoutExtension() == name)
                return (int) i;
        return -1;
    };

    struct Row
    {
        const char* what;
        std::function<void()> load;
    };

    // /dev/zero last: before, it took the test binary down with it.
    const Row rows[] = {
        { "a pipe", [&] { bar().loadPresetAtIndex (indexOf ("Pipe")); } },
        { "a preset one byte beyond the limit", [&] { bar().loadPresetAtIndex (indexOf ("Huge")); } },
        { "a folder named like a preset", [&] { bar().loadPreset (folderNamedLikeAPreset); } },
        { "a link to /dev/zero", [&] { bar().loadPresetAtIndex (indexOf ("Zero")); } },
    };

    // Parameters and rack, without the preset name.
    auto settings = [this]
    {
        juce::XmlElement state (processor.getSettingsTag());
        processor.writeStateXml (state);
        // A failed load does change the name, so the name is left out of the comparison and
        // checked separately.
        state.removeAttribute ("presetName");
        return state.toString();
    };

    // Neither value is the one in the padded files, which hold 0.9 and 1, so anything taken from
    // Huge.cvp would show in the settings.
    parameter (CvTestEditorProcessor::gainIndex).setValueFromUI (0.25f);
    parameter (CvTestEditorProcessor::modeIndex).setValueFromUI (0.0f);
    manager().addModulator();
    const auto before = settings();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Set anew for each row; otherwise the error text left by one row would satisfy the check
        // of the next.
        processor.setPresetName ("Before");

        const auto seconds = secondsFor (row.load);
        EXPECT_LT (seconds, 30.0) << "the load finishes";
        // A load that opened the pipe would hang until the watch let it go and then fail as
        // expected, so the flag is what shows that it had waited.
        EXPECT_FALSE (watch.released.exchange (false)) << "the load waited on the pipe for " << seconds << " s";

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (processor.getPresetName(), "Error Loading Preset");
        EXPECT_EQ (bar().getNameLabel().getText(), "Error Loading Preset");
        EXPECT_EQ (settings(), before) << "parameters and rack as they were";
    }

    // Exactly at the limit, a preset loads as any other.
    bar().loadPresetAtIndex (indexOf ("Fits"));
    EXPECT_EQ (bar().getNameLabel().getText(), "Fits");
    EXPECT_FLOAT_EQ (gain(), 0.9f);
    EXPECT_FLOAT_EQ (mode(), 1.0f);
}
#endif
