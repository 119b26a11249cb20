#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CvPluginProcessor;

// The black strip along the bottom of every editor: the distributor's word
// mark, which opens the distributor's site, and a menu with the product
// manual and three of the distributor's pages.
class CvHvToolbar : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int toolbarHeight = 24;
    static constexpr int initialWidth = 600;
    static constexpr int initialHeight = 28;
    // The distributor's site root, with its trailing "/". There is no real
    // site: the address lies under the reserved "example" domain.
    static constexpr const char* distributorSite = "https://halvoran.example/";

    enum MenuItem
    {
        openManualItem = 1,
        productInfoItem,
        downloadUpdatesItem,
        websiteItem
    };

    explicit CvHvToolbar (CvPluginProcessor* processor);
    ~CvHvToolbar() override;

    void buttonClicked (juce::Button* button) override;
    void menuItemChosen (int result);
    void paint (juce::Graphics& g) override;
    void resized() override;

    // "Corvane Kestrum" -> "corvane_kestrum".
    static juce::String getProductSlug (const juce::String& displayName);

    juce::ImageButton& getLogoButton() noexcept { return *logoButton; }
    juce::ImageButton& getMenuButton() noexcept { return *menuButton; }
    const juce::PopupMenu& getMenu() const noexcept { return menu; }

    const juce::URL mainPage;
    const juce::URL productPage;
    const juce::URL downloadsPage;

    // What opening a page and opening the manual do: the default browser and
    // the desktop's handler. Tests put recorders in their place.
    std::function<void (const juce::URL&)> openWebPage;
    std::function<void()> openManual;

private:
    static void menuCallback (int result, CvHvToolbar* toolbar);

    CvPluginProcessor* processor;
    juce::PopupMenu menu;
    juce::LookAndFeel_V3 lookAndFeel;
    std::unique_ptr<juce::ImageButton> logoButton;
    std::unique_ptr<juce::ImageButton> menuButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvHvToolbar)
};

//==============================================================================
// The product manual: a PDF named after the product in the distributor's
// folder under the program folder, "<program folder>/Halvoran/<display
// name>/<display name> Manual.pdf". A missing manual opens nothing and says
// nothing.

// The program folder: on Windows from the registry (see below), "Error" when
// that fails; elsewhere "/opt".
juce::String getProgramFilesFolder();

// Where the manual lies for a program folder; no file for a folder that is
// not an absolute path (such as "Error").
juce::File getProductManualFile (const juce::String& programFolder, const juce::String& displayName);

// Opens the manual with the desktop's handler for it when it is an existing
// file; true when it was handed over.
bool openProductManual (const juce::String& displayName);
bool openProductManual (const juce::String& displayName, const juce::String& programFolder,
                        const std::function<bool (const juce::File&)>& openDocument);

// Hands a file to the desktop's default handler (never runs it as a program).
bool openWithDefaultHandler (const juce::File& file);

//==============================================================================
// The Windows program folder. The one platform step reads a value of
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion into a buffer
// of 520 bytes; the rules around it are plain code, so that they can be
// checked anywhere with a stand-in for the registry.
struct CvRegistryValue
{
    enum Status
    {
        keyNotOpened,
        readFailed,
        readOk
    };

    static constexpr juce::uint32 plainStringType = 1;      // REG_SZ
    static constexpr juce::uint32 expandableStringType = 2; // REG_EXPAND_SZ
    static constexpr size_t bufferBytes = 520;

    Status status = keyNotOpened;
    juce::uint32 type = 0;
    juce::MemoryBlock data; // the value's bytes: UTF-16, little-endian
};

using CvRegistryValueReader = std::function<CvRegistryValue (const juce::String& valueName)>;

// "ProgramW6432Dir", or "ProgramFilesDir" where that cannot be read (32-bit
// Windows); "Error" unless the value is a non-empty plain string that fits
// 1023 bytes of UTF-8 with its terminating zero.
juce::String getProgramFilesFolder (const CvRegistryValueReader& readValue);

// The UTF-16 units of a registry string up to its terminating zero as UTF-8;
// "Error" when they need more than the 1023 bytes the conversion may use.
juce::String convertRegistryString (const juce::MemoryBlock& data);
