/*
 * Builds and runs the plug-in's preset bar: seven buttons, the preset's name, the pop-ups, and the
 * choice of file behind loading, saving, stepping and deleting. Clicks and pop-up results run into
 * shared paths: loads end in loadPreset and saves in writePreset, which keep the current file, its
 * failure flag and the shown name in step for a later Save or Delete. The processor reads and
 * writes the files, while dialogs and folder roots come from a replaceable Environment that
 * answers through callbacks. The file list and its pop-up are rebuilt together, since item ids are
 * positions in that list.
 */
#include "framework/editor/CvPresetMenu.h"

#include "framework/editor/CvArtwork.h"
#include "framework/editor/CvLockSelector.h"
#include "framework/editor/CvOptionsMenu.h"
#include "framework/editor/CvPluginEditor.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvPluginProcessor.h"

#if JUCE_MAC
 #include "platform/macos/CvMacFileLocations.h"
#endif

namespace
{
    // Filter for both file dialogs; savePresetAs puts the same extension on the name it gets back,
    // so the two must agree.
    const char* const presetFilePattern = "*.cvp";

    // One button's fixed texts. Two rows share a component name, so a button cannot be looked up
    // by name; buttonClicked compares pointers instead.
    struct ButtonRow
    {
        const char* componentName;
        const char* text;
        const char* tooltip;
    };

    // In the order of CvPresetMenu::ButtonIndex.
    // clang-format off
    const ButtonRow buttonRows[CvPresetMenu::numButtons] = {
        { "Save Button", "S", "Save Current Preset" },
        { "Load Button", "L", "Load Preset From File" },
        { "Previous Preset", "<", "Previous Preset" },
        { "Preset Pop", "presets", "Preset Selection" },
        { "Next Preset", ">", "Next Preset" },
        { "Preset Pop", "O", "Global Options" },
        { "Lock Pop Button", "L", "Lock Parameters" },
    };
    // clang-format on

    // Bounds of the bar's parts; w is the bar's width.
    juce::Rectangle<int> buttonBounds (CvPresetMenu::ButtonIndex index, int w)
    {
        // Left-hand parts have fixed positions and right-hand ones count back from the width. At
        // the standard width of 235 the next button starts at 167, the options button at 183 and
        // the lock button at 206.
        switch (index)
        {
            case CvPresetMenu::saveButton:
                return { 1, 5, 24, 24 };
            case CvPresetMenu::loadButton:
                return { 24, 5, 24, 24 };
            case CvPresetMenu::previousButton:
                return { 48, 5, 16, 24 };
            case CvPresetMenu::presetSelectionButton:
                // Takes up the slack between the two step buttons: at width 235 it is 96 wide and
                // spans 68 to 164, just short of the next button at 167.
                return { 68, 4, w - 139, 24 };
            case CvPresetMenu::nextButton:
                return { w - 68, 5, 16, 24 };
            case CvPresetMenu::optionsButton:
                return { w - 52, 5, 24, 24 };
            case CvPresetMenu::lockButton:
                return { w - 29, 5, 24, 24 };
            // Not a real button; listing it covers the whole enum without a default, and it falls
            // out to the empty rectangle below.
            case CvPresetMenu::numButtons:
                break;
        }

        return {};
    }

    juce::Rectangle<int> nameLabelBounds (int w)
    {
        return { 61, 5, w - 125, 24 };
    }
    // The frame drawn by paint around the name and both step icons. At width 235 it runs from 47
    // to 184, while the label inside runs from 61 to 171.
    juce::Rectangle<int> nameOutlineBounds (int w)
    {
        return { 47, 5, w - 98, 24 };
    }

    const float nameFontHeight = 12.0f;
    // Together with the inset below, this must give the same place as the lock entry of
    // iconBounds, because the lock icon is drawn once under its button and once over it.
    const int iconTop = 9;
    const int lockIconInset = 4;

    using Icon = CvArtwork::PresetIcon;
    // Order of the icons array, which has six slots to match. The lock has to stay last:
    // paintOverChildren takes the last slot as the lock icon.
    const Icon iconOrder[] = { Icon::save, Icon::load, Icon::options, Icon::previous, Icon::next, Icon::lock };

    // Places an icon in the bar's own coordinates, not its button's, since paint draws the icons
    // on the bar itself. These bounds are kept by hand next to buttonBounds, so moving a button
    // means changing both.
    juce::Rectangle<float> iconBounds (Icon icon, int w)
    {
        switch (icon)
        {
            case Icon::save:
                return { 5.0f, 9.0f, 16.0f, 16.0f };
            case Icon::load:
                return { 28.0f, 8.0f, 18.0f, 18.0f };
            case Icon::options:
                return { (float) (w - 48), 9.0f, 16.0f, 16.0f };
            case Icon::previous:
                return { 46.0f, 9.0f, 16.0f, 16.0f };
            case Icon::next:
                return { (float) (w - 66), 9.0f, 16.0f, 16.0f };
            case Icon::lock:
                return { (float) (w - 25), 9.0f, 16.0f, 16.0f };
        }

        return {};
    }

    // White with zero alpha, so an unlit lock button has no visible fill.
    const juce::Colour unlockedFill { 0x00ffffff };
} // namespace

//==============================================================================
CvPresetMenu::Environment::~Environment() = default;

juce::File CvPresetMenu::Environment::getUserDataRoot() const
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File CvPresetMenu::Environment::getCommonDataRoot() const
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

void CvPresetMenu::Environment::chooseFileToLoad (const juce::File& startFolder,
                                                  std::function<void (const juce::File&)> chosen)
{
    // The chooser is a member because launchAsync returns at once and the dialog lives only as
    // long as its chooser. Opening another dialog, for loading or saving, replaces the one before.
    chooser = std::make_unique<juce::FileChooser> ("Please choose a Preset file...", startFolder, presetFilePattern);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [chosen] (const juce::FileChooser& fileChooser) { chosen (fileChooser.getResult()); });
}

void CvPresetMenu::Environment::chooseFileToSave (const juce::File& startFolder,
                                                  std::function<void (const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> ("Please name your Preset file...", startFolder, presetFilePattern);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                          [chosen] (const juce::FileChooser& fileChooser) { chosen (fileChooser.getResult()); });
}

void CvPresetMenu::Environment::confirmDelete (const juce::String& presetName, std::function<void (bool)> answered)
{
    // The box returns at once and the answer comes through the callback: 0 for Cancel, non-zero
    // for OK.
    juce::NativeMessageBox::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, "Delete Preset?",
        "Are you sure that you wish to delete '" + presetName + "'?", nullptr,
        juce::ModalCallbackFunction::create ([answered] (int result) { answered (result != 0); }));
}

void CvPresetMenu::Environment::reportSaveFailure (const juce::File& file)
{
    juce::NativeMessageBox::showMessageBoxAsync (
        juce::MessageBoxIconType::WarningIcon, "Preset Not Saved",
        "The preset could not be written to '" + file.getFullPathName()
            + "'. Check that the folder exists, that the file is not read-only and that the disk has room.");
}

//==============================================================================
CvPresetMenu::CvPresetMenu (CvPluginProcessor* processorToUse, CvPluginEditor* editorToUse)
    : processor (processorToUse),
      editor (editorToUse),
      buttonLook (juce::Colour (0xff000000)),
      lockLook (juce::Colour (0xff000000)),
      clickAreaLook (juce::Colour (0x00000000)),
      environment (std::make_unique<Environment>())
{
    // Matches lockShown, which starts as false: updateLockLight changes the fill only when the
    // state differs from the one shown.
    lockLook.fillColour = unlockedFill;

    // The name lies under the invisible preset-selection button.
    nameLabel = std::make_unique<juce::Label> ("new label", "label text");
    nameLabel->setFont (juce::Font (nameFontHeight));
    nameLabel->setJustificationType (juce::Justification::centred);
    nameLabel->setEditable (false, false, false);
    // A scale of 1 means a long name is not squeezed to fit the label.
    nameLabel->setMinimumHorizontalScale (1.0f);
    nameLabel->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    nameLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    // Added before the buttons so that it lies beneath them and the selection button gets the
    // clicks.
    addAndMakeVisible (*nameLabel);

    for (int i = 0; i < numButtons; ++i)
    {
        const auto& row = buttonRows[i];
        auto button = std::make_unique<juce::TextButton> (row.componentName);
        button->setButtonText (row.text);
        button->setTooltip (row.tooltip);
        button->setWantsKeyboardFocus (false);

        // The lock button has a look of its own because its fill changes with the lock state. The
        // step and selection buttons use a fully transparent one, so the icons and the name
        // beneath them show through.
        if (i == lockButton)
            button->setLookAndFeel (&lockLook);
        else if (i == previousButton || i == presetSelectionButton || i == nextButton)
            button->setLookAndFeel (&clickAreaLook);
        else
            button->setLookAndFeel (&buttonLook);

        button->addListener (this);
        addAndMakeVisible (*button);
        buttons[(size_t) i] = std::move (button);
    }

    for (size_t i = 0; i < icons.size(); ++i)
        icons[i] = CvArtwork::createPresetIcon (iconOrder[i]);

    // Needs the buttons and the label made above; the list refresh also needs the environment,
    // which the initialiser list has already set.
    updateLockLight();
    updatePresetName();
    refreshPresetList();

    // The pop-up only refers to the selector and does not own it, so the selector must outlive any
    // showing of the menu. The final false keeps a click inside it from counting as choosing the
    // item and closing the menu.
    if (editor != nullptr && (lockSelector = editor->getLockSelector()) != nullptr)
        lockPopup.addCustomItem (1, *lockSelector, lockSelector->getWidth(), lockSelector->getHeight(), false);

    if ((optionsMenu = processor->getOptionsMenu()) != nullptr)
    {
        // Laid out first, because the width and height passed on the next line are read only once,
        // when the item is added.
        optionsMenu->layoutRows();
        optionsPopup.addCustomItem (1, *optionsMenu, optionsMenu->getWidth(), optionsMenu->getHeight(), false);
    }

    // The step position is also kept in the processor, so a new bar carries on from there. The
    // current file is not: it starts empty, and a plain Save then asks for a name.
    currentIndex = processor->currentPresetIndex;
    // Runs resized(), which uses every button and the label, so it must come after they are made.
    setSize (barWidth, barHeight);
    updateColours();
    setWantsKeyboardFocus (false);
    processor->setPresetMenu (this);
}

CvPresetMenu::~CvPresetMenu()
{
    // Another editor of the same processor may have registered its own bar since.
    if (processor->getPresetMenu() == this)
        processor->setPresetMenu (nullptr);

    // The looks belong to this bar, so the buttons let go of them while both still exist.
    for (auto& button : buttons)
    {
        button->removeListener (this);
        button->setLookAndFeel (nullptr);
    }
}

// The new environment must not be null, as the refresh uses it straight away. The old one is
// destroyed here together with its file chooser.
void CvPresetMenu::setEnvironment (std::unique_ptr<Environment> newEnvironment)
{
    environment = std::move (newEnvironment);
    refreshPresetList();
}

//==============================================================================
CvPresetFolders CvPresetMenu::findPresetFolders() const
{
    const auto displayName = processor->getName();

#if JUCE_MAC
    const auto library = environment->getUserDataRoot();
    return { CvMacFileLocations::userPresetFolder (library, displayName),
             CvMacFileLocations::factoryPresetFolder (library, displayName) };
#else
    return CvPresetLocations::desktopFolders (environment->getUserDataRoot(), environment->getCommonDataRoot(),
                                              displayName);
#endif
}

// Runs at start-up and after a save, a delete or a change of environment. The user folder is
// created before the scan, and the pop-up is made from the fresh list: an old pop-up over a new
// list would make item ids point at the wrong files.
void CvPresetMenu::refreshPresetList()
{
    presetFolders = findPresetFolders();
    CvPresetLocations::createUserFolderIfMissing (presetFolders.user);
    presetList.rebuild (presetFolders);
    presetPopup = presetList.createPopupMenu();
}

// Accepts an index one step outside the list, as the step buttons pass currentIndex - 1 or + 1.
// With 10 presets, index 10 wraps to 0 and -1 to 9. With an empty list the position is still
// stored but nothing is loaded.
void CvPresetMenu::loadPresetAtIndex (int index)
{
    const int count = presetList.size();
    index = CvPresetList::wrapIndex (index, count);
    processor->currentPresetIndex = index;
    currentIndex = index;

    if (count > 0)
        loadPreset (presetList.getFiles()[(size_t) index]);
}

// Remembers the file even when loading fails, with the flag set, so that Save asks for a name
// while Delete can still act on that file. The step position stays as it is, so stepping after a
// load from the dialog goes on from the last list position.
void CvPresetMenu::loadPreset (const juce::File& file)
{
    currentFileFailedToLoad = ! processor->loadPresetFile (file);
    updatePresetName();
    currentPresetFile = file;
}

void CvPresetMenu::loadPresetFromFile()
{
    // The SafePointer turns null when the bar is deleted, so an answer that arrives later is
    // dropped instead of reaching a dead object.
    juce::Component::SafePointer<CvPresetMenu> bar (this);

    environment->chooseFileToLoad (presetFolders.user,
                                   [bar] (const juce::File& chosen)
                                   {
                                       if (bar != nullptr && chosen != juce::File())
                                           bar->loadPreset (chosen);
                                   });
}

void CvPresetMenu::savePreset()
{
    // Without a file of its own to write to (nothing loaded or saved yet, a
    // file that failed to load, or, in product 1, a factory preset) Save asks
    // for a name like Save As.
    const bool inFactoryFolder = saveChecksFactoryFolder && currentPresetFile.isAChildOf (presetFolders.factory);

    if (currentPresetFile == juce::File() || currentFileFailedToLoad || inFactoryFolder)
    {
        savePresetAs();
        return;
    }

    writePreset (currentPresetFile);
}

void CvPresetMenu::savePresetAs()
{
    juce::Component::SafePointer<CvPresetMenu> bar (this);

    environment->chooseFileToSave (presetFolders.user,
                                   [bar] (const juce::File& chosen)
                                   {
                                       // An empty file means the dialog was cancelled. Otherwise
                                       // the extension is set to the preset one, so "Pad" is
                                       // written as "Pad.cvp".
                                       if (bar != nullptr && chosen != juce::File())
                                           bar->writePreset (chosen.withFileExtension (".cvp"));
                                   });
}

void CvPresetMenu::writePreset (const juce::File& file)
{
    // The name goes into the file, so it is set first and put back when the
    // write fails: the user then still sees what is really stored where.
    const auto previousName = processor->getPresetName();
    processor->setPresetName (file.getFileNameWithoutExtension());

    if (! processor->savePresetFile (file))
    {
        processor->setPresetName (previousName);
        environment->reportSaveFailure (file);
        return;
    }

    // Reached only after a successful write: from here a plain Save goes to this file without
    // asking, even if an earlier load had failed. The refresh brings a newly named preset into the
    // list.
    currentPresetFile = file;
    currentFileFailedToLoad = false;
    updatePresetName();
    refreshPresetList();
}

void CvPresetMenu::deletePreset()
{
    juce::Component::SafePointer<CvPresetMenu> bar (this);

    // After a failed load the name shown is the error, not the file the
    // question is about, so the question names the file.
    const auto presetName = currentFileFailedToLoad ? currentPresetFile.getFileNameWithoutExtension() : shownPresetName;

    environment->confirmDelete (presetName,
                                [bar] (bool confirmed)
                                {
                                    if (bar != nullptr && confirmed)
                                        bar->deleteCurrentPreset();
                                });
}

// Runs once the question has been answered with OK. The list is refreshed last, so that the scan
// no longer finds the deleted file.
void CvPresetMenu::deleteCurrentPreset()
{
    // Only a file is ever deleted; a missing one or a refusal is passed over.
    if (currentPresetFile.existsAsFile())
        currentPresetFile.deleteFile();

    processor->resetToDefaults();
    refreshPresetList();
}

// Positive results are item ids, one above the list position: id 3 loads entry 2. Negative ones
// are the commands, and 0, a menu closed without a choice, falls through to the default and does
// nothing.
void CvPresetMenu::presetMenuFinished (int result)
{
    if (result > 0)
    {
        loadPresetAtIndex (result - 1);
        return;
    }

    switch (result)
    {
        case CvPresetList::savePresetId:
            savePreset();
            break;
        case CvPresetList::savePresetAsId:
            savePresetAs();
            break;
        case CvPresetList::loadPresetId:
            loadPresetFromFile();
            break;
        case CvPresetList::deletePresetId:
            deletePreset();
            break;
        case CvPresetList::resetToDefaultsId:
            processor->resetToDefaults();
            break;
        case CvPresetList::randomizeId:
            processor->randomizeParameters();
            break;
        default:
            break;
    }
}

void CvPresetMenu::showPresetPopup()
{
    juce::Component::SafePointer<CvPresetMenu> bar (this);
    presetPopup.setLookAndFeel (&getLookAndFeel());
    presetPopup.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (buttons[presetSelectionButton].get()),
                               [bar] (int result)
                               {
                                   if (bar != nullptr)
                                       bar->presetMenuFinished (result);
                               });
}

void CvPresetMenu::showOptionsPopup()
{
    // The rows are brought up to date at each opening, since the same component is shown every
    // time.
    if (optionsMenu != nullptr)
        optionsMenu->refreshFromOptions();

    optionsPopup.setLookAndFeel (&getLookAndFeel());
    optionsPopup.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (buttons[optionsButton].get()));
}

void CvPresetMenu::showLockPopup()
{
    lockPopup.setLookAndFeel (&getLookAndFeel());
    lockPopup.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (buttons[lockButton].get()));
}

void CvPresetMenu::updatePresetName()
{
    JUCE_ASSERT_MESSAGE_THREAD
    shownPresetName = processor->getPresetName();
    // Sends no change message, as this only displays the processor's name and is not an edit by
    // the user.
    nameLabel->setText (shownPresetName, juce::dontSendNotification);
}

//==============================================================================
void CvPresetMenu::updateColours()
{
    for (auto& icon : icons)
        if (icon != nullptr)
            icon->replaceColour (previousTextColour, textColour);

    buttonLook.outlineColour = textColour;
    lockLook.outlineColour = textColour;
    nameLabel->setColour (juce::Label::textColourId, textColour);

    // The selector is recoloured only once it has a scheme to take colours from.
    if (lockSelector != nullptr && lockSelector->getColourScheme() != nullptr)
        lockSelector->applyColourScheme();

    if (optionsMenu != nullptr)
        optionsMenu->applyColourScheme();

    // Moved on only after the icons are done: replaceColour finds their parts by the colour they
    // were last given, so this must hold exactly that colour for the next change to work.
    previousTextColour = textColour;
}

void CvPresetMenu::updateLockLight()
{
    const bool locked = processor->anyParameterLocked();

    // The editor's tick calls this repeatedly, so without a change of state it stops here and
    // causes no repaint.
    if (locked == lockShown)
        return;

    lockShown = locked;
    auto* scheme = processor->getColourScheme();
    // Without a colour scheme there is no accent to use, and the button stays unlit even when
    // something is locked.
    lockLook.fillColour = locked && scheme != nullptr ? scheme->getAccentColour() : unlockedFill;

    if (auto& button = buttons[lockButton])
        button->repaint();
}

// The save button opens the name dialog directly; writing over the current file without asking is
// reached through the pop-up's save command.
void CvPresetMenu::buttonClicked (juce::Button* button)
{
    if (button == buttons[saveButton].get())
        savePresetAs();
    else if (button == buttons[loadButton].get())
        loadPresetFromFile();
    else if (button == buttons[previousButton].get())
        loadPresetAtIndex (currentIndex - 1);
    else if (button == buttons[presetSelectionButton].get())
        showPresetPopup();
    else if (button == buttons[nextButton].get())
        loadPresetAtIndex (currentIndex + 1);
    else if (button == buttons[optionsButton].get())
        showOptionsPopup();
    else if (button == buttons[lockButton].get())
        showLockPopup();
}

void CvPresetMenu::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.setColour (textColour);
    g.drawRect (nameOutlineBounds (w), 1);

    for (size_t i = 0; i < icons.size(); ++i)
        if (icons[i] != nullptr)
            icons[i]->drawWithin (g, iconBounds (iconOrder[i], w), juce::RectanglePlacement::centred, 1.0f);

    // setTextColour only stores a colour; this call passes it on to the icons, the looks, the
    // label and the two pop-up panels.
    updateColours();
}

// Runs after the buttons have been painted. At width 235 the lock button starts at 206, so its
// icon goes to 210, the same place paint gave it.
void CvPresetMenu::paintOverChildren (juce::Graphics& g)
{
    // The lock button's accent fill would otherwise hide its icon.
    if (auto& lockIcon = icons[icons.size() - 1])
        lockIcon->drawWithin (g,
                              juce::Rectangle<float> ((float) (buttons[lockButton]->getX() + lockIconInset),
                                                      (float) iconTop, 16.0f, 16.0f),
                              juce::RectanglePlacement::centred, 1.0f);
}

// Can only run once the constructor has made the buttons and the label, since none of them is
// checked for null.
void CvPresetMenu::resized()
{
    const int w = getWidth();

    for (int i = 0; i < numButtons; ++i)
        buttons[(size_t) i]->setBounds (buttonBounds ((ButtonIndex) i, w));

    nameLabel->setBounds (nameLabelBounds (w));
}
