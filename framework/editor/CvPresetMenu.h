#pragma once

#include "framework/editor/CvPresetList.h"
#include "framework/lookandfeel/CvLoadSaveButtonLookFeel.h"
#include "framework/processor/CvPresetNameView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class CvLockSelector;
class CvOptionsMenu;
class CvPluginEditor;
class CvPluginProcessor;

// The preset bar: the current preset's name, stepping through the factory and
// user presets, the pop-up with the preset commands and lists, and the two
// small pop-ups with the global options and the parameter locks. Reading and
// writing preset files is the processor's; the bar decides which file, when,
// and what the user sees. Message thread only.
class CvPresetMenu : public juce::Component, public juce::Button::Listener, public CvPresetNameView
{
public:
    // What the bar needs from the system: the roots of the preset folders, the
    // file dialogs and the message boxes. Tests stand in for it, since modal
    // dialogs cannot be clicked there. Callbacks may come after the bar is
    // gone; the bar guards its own.
    class Environment
    {
    public:
        virtual ~Environment();

        // JUCE's user application data folder (~/.config on Linux, the user's
        // Library on macOS) and the one shared by all users (/opt on Linux).
        virtual juce::File getUserDataRoot() const;
        virtual juce::File getCommonDataRoot() const;

        // The chosen file, or an empty one when the user cancelled.
        virtual void chooseFileToLoad (const juce::File& startFolder, std::function<void (const juce::File&)> chosen);
        virtual void chooseFileToSave (const juce::File& startFolder, std::function<void (const juce::File&)> chosen);

        // true for OK.
        virtual void confirmDelete (const juce::String& presetName, std::function<void (bool)> answered);
        virtual void reportSaveFailure (const juce::File& file);

    private:
        std::unique_ptr<juce::FileChooser> chooser;
    };

    enum ButtonIndex
    {
        saveButton = 0,
        loadButton,
        previousButton,
        presetSelectionButton,
        nextButton,
        optionsButton,
        lockButton,
        numButtons
    };

    static constexpr int barWidth = 235;
    static constexpr int barHeight = 35;

    CvPresetMenu (CvPluginProcessor* processor, CvPluginEditor* editor);
    ~CvPresetMenu() override;

    // Replaces the system's side (tests); the list is refreshed from the new roots.
    void setEnvironment (std::unique_ptr<Environment> newEnvironment);

    // Product 2 saves into whatever file is current, factory presets included.
    void setSaveChecksFactoryFolder (bool shouldCheck) noexcept { saveChecksFactoryFolder = shouldCheck; }

    void refreshPresetList();
    void loadPresetAtIndex (int index);
    void loadPreset (const juce::File& file);
    void loadPresetFromFile();
    void savePreset();
    void savePresetAs();
    void deletePreset();
    void presetMenuFinished (int result);
    void showPresetPopup();
    void showOptionsPopup();
    void showLockPopup();

    // Shows the processor's preset name.
    void updatePresetName() override;
    void setTextColour (juce::Colour colour) noexcept { textColour = colour; }
    juce::Colour getTextColour() const noexcept { return textColour; }
    void updateColours();

    // The lock button lit while any parameter is locked; the editor's tick
    // calls it.
    void updateLockLight();
    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton& getButton (ButtonIndex index) noexcept { return *buttons[(size_t) index]; }
    juce::Label& getNameLabel() noexcept { return *nameLabel; }
    const juce::String& getShownPresetName() const noexcept { return shownPresetName; }
    const juce::File& getCurrentPresetFile() const noexcept { return currentPresetFile; }
    int getCurrentIndex() const noexcept { return currentIndex; }
    const CvPresetList& getPresetList() const noexcept { return presetList; }
    const CvPresetFolders& getPresetFolders() const noexcept { return presetFolders; }
    const juce::PopupMenu& getPresetPopup() const noexcept { return presetPopup; }
    const juce::PopupMenu& getLockPopup() const noexcept { return lockPopup; }
    const juce::PopupMenu& getOptionsPopup() const noexcept { return optionsPopup; }
    const CvLoadSaveButtonLookFeel& getLockButtonLook() const noexcept { return lockLook; }

private:
    CvPresetFolders findPresetFolders() const;
    void writePreset (const juce::File& file);
    void deleteCurrentPreset();

    CvPluginProcessor* processor;
    CvPluginEditor* editor;
    CvLoadSaveButtonLookFeel buttonLook;
    CvLoadSaveButtonLookFeel lockLook;
    CvLoadSaveButtonLookFeel clickAreaLook;
    CvLockSelector* lockSelector = nullptr;
    CvOptionsMenu* optionsMenu = nullptr;
    CvPresetFolders presetFolders;
    juce::File currentPresetFile;
    // A file that failed to load is another product's preset or a damaged
    // one: Save must not write this one's settings over it.
    bool currentFileFailedToLoad = false;
    juce::String shownPresetName;
    juce::PopupMenu lockPopup;
    juce::PopupMenu optionsPopup;
    juce::PopupMenu presetPopup;
    CvPresetList presetList;
    int currentIndex = 0;
    bool lockShown = false;
    bool saveChecksFactoryFolder = true;
    juce::Colour previousTextColour { 0x00000000 };
    juce::Colour textColour { 0xff000000 };
    std::array<std::unique_ptr<juce::TextButton>, numButtons> buttons;
    std::unique_ptr<juce::Label> nameLabel;
    std::array<std::unique_ptr<juce::Drawable>, 6> icons;
    std::unique_ptr<Environment> environment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvPresetMenu)
};
