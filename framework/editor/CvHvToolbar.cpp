/*
 * Turns clicks on the strip's two image buttons, and choices from its pop-up menu, into calls of
 * two replaceable callbacks, openWebPage and openManual. The constructor builds the page addresses
 * once from the processor's name and keeps the pointer for later, so the processor must not be
 * null and must still exist when the manual is chosen. Except on macOS, opening the manual finds
 * the program folder, builds the path below it, checks that the file exists and hands it to the
 * desktop. On Windows the folder comes from the registry as UTF-16 and is converted here.
 */
#include "framework/editor/CvHvToolbar.h"

#include "framework/processor/CvPluginProcessor.h"

#if JUCE_MAC
 #include "platform/macos/CvMacFileLocations.h"
#endif

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <shellapi.h>
 #include <windows.h>
#endif

#include <string>

namespace
{
#include "CvToolbarImages.inc"

    // Takes the place of a folder that could not be found. It is not an absolute path, so
    // getProductManualFile answers it with no file.
    const juce::String errorText ("Error");
    constexpr size_t maxConvertedBytes = 1023;

    // ImageCache decodes the bytes on first use and hands out the same image while it stays
    // cached, so several open editors can share it. It knows the image by the address of its data,
    // which therefore has to stay in place, as a static array does.
    juce::Image imageFrom (const unsigned char* data, size_t size)
    {
        return juce::ImageCache::getFromMemory (data, (int) size);
    }

    // Splits a code point into a lead byte and continuation bytes of six bits each: 0xe9 becomes
    // c3 a9, and 0x20ac becomes e2 82 ac. Surrogates are not checked for here, so the caller has
    // to pair or replace them first.
    void appendUtf8 (std::string& out, juce::uint32 codePoint)
    {
        if (codePoint < 0x80)
        {
            out += (char) codePoint;
        }
        else if (codePoint < 0x800)
        {
            out += (char) (0xc0 | (codePoint >> 6));
            out += (char) (0x80 | (codePoint & 0x3f));
        }
        else if (codePoint < 0x10000)
        {
            out += (char) (0xe0 | (codePoint >> 12));
            out += (char) (0x80 | ((codePoint >> 6) & 0x3f));
            out += (char) (0x80 | (codePoint & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (codePoint >> 18));
            out += (char) (0x80 | ((codePoint >> 12) & 0x3f));
            out += (char) (0x80 | ((codePoint >> 6) & 0x3f));
            out += (char) (0x80 | (codePoint & 0x3f));
        }
    }

#if ! JUCE_WINDOWS
    // A file:// address in which everything but letters, digits and "/-._~" is
    // escaped, so that no shell that the handler may pass it through reads
    // anything into it.
    juce::String fileAddress (const juce::File& file)
    {
        const auto path = file.getFullPathName().replaceCharacter ('\\', '/');
        const auto utf8 = path.toStdString();
        juce::String address ("file://");

        if (! path.startsWithChar ('/'))
            address << "/";

        // Works on UTF-8 bytes, not characters, so an accented letter becomes two escapes: 0xe9 is
        // written %C3%A9, and a space is written %20.
        for (auto c : utf8)
        {
            // Without the unsigned type a byte above 0x7f could be negative, and its hex form
            // would have eight digits instead of two.
            const auto byte = (unsigned char) c;

            if (juce::CharacterFunctions::isLetterOrDigit ((char) byte)
                || juce::String ("/-._~").containsChar ((juce::juce_wchar) byte))
                address << (char) byte;
            else
                address << "%" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
        }

        return address;
    }
#endif

#if JUCE_WINDOWS
    // Keeps a key that cannot be opened apart from a value that cannot be read, because
    // getProgramFilesFolder tries a second value in the latter case only.
    CvRegistryValue readCurrentVersionValue (const juce::String& valueName)
    {
        CvRegistryValue result;
        HKEY key = nullptr;

        // The early return leaves the status at its default, keyNotOpened.
        if (RegOpenKeyExW (HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key)
            != ERROR_SUCCESS)
            return result;

        BYTE buffer[CvRegistryValue::bufferBytes];
        DWORD size = sizeof (buffer);
        DWORD type = 0;
        // size goes in as the room in the buffer and comes back as the bytes used. A value longer
        // than the buffer gives an error status and so counts as readFailed.
        const auto status = RegQueryValueExW (key, valueName.toWideCharPointer(), nullptr, &type, buffer, &size);
        RegCloseKey (key);

        result.status = status == ERROR_SUCCESS ? CvRegistryValue::readOk : CvRegistryValue::readFailed;
        result.type = (juce::uint32) type;

        // After a failure size can be the length the value would need, more than the buffer holds,
        // so the bytes are copied only after a good read.
        if (result.status == CvRegistryValue::readOk)
            result.data.append (buffer, (size_t) size);

        return result;
    }
#endif
}

//==============================================================================
CvHvToolbar::CvHvToolbar (CvPluginProcessor* owner)
    : mainPage (distributorSite),
      productPage (juce::String (distributorSite) + "plugins/" + getProductSlug (owner->getName())),
      downloadsPage (juce::String (distributorSite) + "downloads/" + getProductSlug (owner->getName())),
      processor (owner),
      logoButton (std::make_unique<juce::ImageButton> ("new button")),
      menuButton (std::make_unique<juce::ImageButton> ("new button"))
{
    // Both callbacks are looked up at the moment of a click, so replacing them after construction
    // takes effect at once.
    openWebPage = [] (const juce::URL& page) { page.launchInDefaultBrowser(); };
#if JUCE_MAC
    // The Audio Unit builds find the manual under Applications.
    openManual = [this] { CvMacFileLocations::openProductManual (processor->getName()); };
#else
    openManual = [this] { openProductManual (processor->getName()); };
#endif

    // Neither button takes the keyboard focus, so using the toolbar leaves typing where it was.
    for (auto* button : { logoButton.get(), menuButton.get() })
    {
        button->addListener (this);
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    menu.addItem (openManualItem, "Open Manual...");
    menu.addSeparator();
    menu.addItem (productInfoItem, "Product Info...");
    menu.addItem (downloadUpdatesItem, "Download Updates...");
    menu.addItem (websiteItem, "Halvoran Website...");
    menu.setLookAndFeel (&lookAndFeel);

    using namespace CvToolbarImages;
    const auto logo = imageFrom (logoNormalPng, sizeof (logoNormalPng));
    const auto logoPressed = imageFrom (logoPressedPng, sizeof (logoPressedPng));
    const auto menuImage = imageFrom (menuNormalPng, sizeof (menuNormalPng));
    const auto menuPressed = imageFrom (menuPressedPng, sizeof (menuPressedPng));
    const juce::Colour none (0x00000000);

    // The logo is drawn at 83 per cent opacity and goes to full opacity under the mouse. The fully
    // transparent overlay colours leave the images untinted.
    logoButton->setImages (false, true, true, logo, 0.83f, none, logo, 1.0f, none, logoPressed, 1.0f, none);
    menuButton->setImages (false, true, true, menuImage, 1.0f, none, menuImage, 1.0f, none, menuPressed, 1.0f, none);

    setWantsKeyboardFocus (false);
    // Comes after the buttons are made, because the size change calls resized(), which uses both
    // of them.
    setSize (initialWidth, initialHeight);
}

CvHvToolbar::~CvHvToolbar()
{
    // lookAndFeel is declared after menu and so is destroyed before it; the menu has to let go of
    // it first.
    menu.setLookAndFeel (nullptr);
    logoButton->removeListener (this);
    menuButton->removeListener (this);
}

juce::String CvHvToolbar::getProductSlug (const juce::String& displayName)
{
    return displayName.toLowerCase().replaceCharacter (' ', '_');
}

void CvHvToolbar::buttonClicked (juce::Button* button)
{
    if (button == logoButton.get())
    {
        openWebPage (mainPage);
    }
    else if (button == menuButton.get())
    {
        // The menu is shown without blocking, so the toolbar may be deleted while it is open.
        // forComponent watches for that and then passes menuCallback a null pointer.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (menuButton.get()),
                            juce::ModalCallbackFunction::forComponent (menuCallback, this));
    }
}

void CvHvToolbar::menuCallback (int result, CvHvToolbar* toolbar)
{
    if (toolbar != nullptr)
        toolbar->menuItemChosen (result);
}

// A menu closed without a choice gives 0, which no item uses (they start at 1), and falls through
// to the default.
void CvHvToolbar::menuItemChosen (int result)
{
    // clang-format off
    switch (result)
    {
        case openManualItem:      openManual(); break;
        case productInfoItem:     openWebPage (productPage); break;
        case downloadUpdatesItem: openWebPage (downloadsPage); break;
        case websiteItem:         openWebPage (mainPage); break;
        default:                  break;
    }
    // clang-format on
}

void CvHvToolbar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void CvHvToolbar::resized()
{
    logoButton->setBounds (3, 1, 134, 24);
    // Keeps to the right edge: at the initial width of 600 the button spans 568 to 593, leaving 7
    // pixels free.
    menuButton->setBounds (getWidth() - 32, -2, 25, 32);
}

//==============================================================================
juce::String getProgramFilesFolder()
{
#if JUCE_WINDOWS
    return getProgramFilesFolder (readCurrentVersionValue);
#else
    return "/opt";
#endif
}

juce::String getProgramFilesFolder (const CvRegistryValueReader& readValue)
{
    auto value = readValue ("ProgramW6432Dir");

    // The second value lies under the same key, so there is no point in trying it.
    if (value.status == CvRegistryValue::keyNotOpened)
        return errorText;

    // Only a failed read leads to the second value. A first value that was read but has the wrong
    // type is not replaced; it ends in the error below.
    if (value.status != CvRegistryValue::readOk)
        value = readValue ("ProgramFilesDir");

    if (value.status != CvRegistryValue::readOk || value.type != CvRegistryValue::plainStringType
        || value.data.getSize() == 0)
        return errorText;

    return convertRegistryString (value.data);
}

juce::String convertRegistryString (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    // Halving rounds down, so an odd byte at the end is ignored and unitAt stays within the data.
    const auto numUnits = data.getSize() / 2;
    auto unitAt = [bytes] (size_t i) { return (juce::uint32) bytes[2 * i] | ((juce::uint32) bytes[2 * i + 1] << 8); };

    std::string utf8;
    bool terminated = false;

    for (size_t i = 0; i < numUnits; ++i)
    {
        const auto unit = unitAt (i);

        if (unit == 0)
        {
            terminated = true;
            break;
        }

        // A high surrogate counts as half of a pair only if a low one follows inside the data; the
        // bound on i + 1 is tested before that unit is read.
        if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < numUnits && unitAt (i + 1) >= 0xdc00 && unitAt (i + 1) < 0xe000)
        {
            // Each half gives ten bits: d83d de00 becomes 0x10000 + 0xf400 + 0x200 = 0x1f600. The
            // extra step of i keeps the low half from being converted again as a lone surrogate.
            appendUtf8 (utf8, 0x10000 + ((unit - 0xd800) << 10) + (unitAt (i + 1) - 0xdc00));
            ++i;
        }
        else
        {
            // A lone surrogate becomes the replacement character, as Windows converts it.
            appendUtf8 (utf8, unit >= 0xd800 && unit < 0xe000 ? 0xfffd : unit);
        }
    }

    // The zero takes up room only if the data had one: 1022 bytes of text fit with it, 1023 only
    // without it.
    if (utf8.size() + (terminated ? 1 : 0) > maxConvertedBytes)
        return errorText;

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

juce::File getProductManualFile (const juce::String& programFolder, const juce::String& displayName)
{
    // The display name is a folder and a file name, never a path of its own.
    if (! juce::File::isAbsolutePath (programFolder) || displayName.isEmpty() || displayName.containsAnyOf ("/\\")
        || displayName == "." || displayName == "..")
        return {};

    return juce::File (programFolder)
        .getChildFile ("Halvoran")
        .getChildFile (displayName)
        .getChildFile (displayName + " Manual.pdf");
}

bool openProductManual (const juce::String& displayName)
{
    return openProductManual (displayName, getProgramFilesFolder(), openWithDefaultHandler);
}

bool openProductManual (const juce::String& displayName, const juce::String& programFolder,
                        const std::function<bool (const juce::File&)>& openDocument)
{
    const auto manual = getProductManualFile (programFolder, displayName);

    // A bad folder or name and a missing file end alike, in false, and openDocument is not called.
    if (manual == juce::File() || ! manual.existsAsFile())
        return false;

    return openDocument (manual);
}

bool openWithDefaultHandler (const juce::File& file)
{
#if JUCE_WINDOWS
    const auto result = (INT_PTR) ShellExecuteW (nullptr, nullptr, file.getFullPathName().toWideCharPointer(), nullptr,
                                                 nullptr, SW_SHOWDEFAULT);
    // ShellExecuteW reports success as a number above 32; lower ones are error codes.
    return result > 32;
#else
    // As an address, the file is always opened by its handler, even when it
    // carries an execute bit.
    return juce::Process::openDocument (fileAddress (file), {});
#endif
}
