/*
 * Puts a processor's editor into a bare desktop window and reads back what the X display shows of
 * it. The holder is the native top-level window and the editor is its child; a component listener
 * carries each size change of the editor over to the holder. The functions that talk to X open a
 * short-lived connection of their own, use the window's id on it and close it again. Builds
 * without X return false, an empty list or an invalid image instead.
 */
#include "tools/hosting/CvEditorWindow.h"

#if JUCE_LINUX
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
#endif

namespace
{
    // The top-level window: opaque, black behind anything the editor leaves.
    class Holder : public juce::Component
    {
    public:
        Holder() { setOpaque (true); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };
}

std::unique_ptr<CvEditorWindow> CvEditorWindow::open (juce::AudioProcessor& processor, juce::String& errorMessage)
{
    if (! haveDisplay())
    {
        errorMessage = "no display to open the editor on (run under xvfb-run)";
        return {};
    }

    // From here on an early return destroys a half-built window, so the destructor has to cope
    // with an editor that was never created.
    std::unique_ptr<CvEditorWindow> window (new CvEditorWindow());
    window->editor.reset (processor.createEditorIfNeeded());

    if (window->editor == nullptr)
    {
        errorMessage = "the plug-in has no editor";
        return {};
    }

    window->holder = std::make_unique<Holder>();
    // An editor may still report a size of zero; the native window gets at least one pixel each
    // way.
    window->holder->setSize (juce::jmax (1, window->editor->getWidth()), juce::jmax (1, window->editor->getHeight()));
    window->holder->addAndMakeVisible (*window->editor);
    window->editor->setTopLeftPosition (0, 0);
    // Listening starts after the holder has taken the first size, so only later changes reach the
    // callback.
    window->editor->addComponentListener (window.get());
    window->holder->setTopLeftPosition (0, 0);
    window->holder->addToDesktop (0);
    window->holder->setVisible (true);
    return window;
}

bool CvEditorWindow::haveDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

CvEditorWindow::~CvEditorWindow()
{
    // The editor goes first, while its parent still exists, and stops reporting to this object
    // before it is deleted. Its processor must still be alive here, since a JUCE editor tells its
    // processor that it is being deleted.
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        holder->removeChildComponent (editor.get());
        editor.reset();
    }

    holder.reset();
}

void CvEditorWindow::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Moves are ignored: the holder follows only the editor's size.
    if (wasResized && &component == editor.get())
        holder->setSize (juce::jmax (1, editor->getWidth()), juce::jmax (1, editor->getHeight()));
}

juce::Rectangle<int> CvEditorWindow::getScreenBounds() const
{
    return holder->getScreenBounds();
}

void CvEditorWindow::setVisible (bool shouldBeVisible)
{
    holder->setVisible (shouldBeVisible);

    // JUCE leaves the request in its connection's buffer until something
    // else sends; a host's toolkit sends it at once.
    mapNativeWindow (*holder, shouldBeVisible);
}

bool CvEditorWindow::mapNativeWindow (juce::Component& topLevel, bool mapped)
{
#if JUCE_LINUX
    auto* peer = topLevel.getPeer();
    // A component that is not on the desktop has no peer, and then no connection is opened either.
    auto* display = peer != nullptr ? XOpenDisplay (nullptr) : nullptr;

    if (display == nullptr)
        return false;

    // Window ids belong to the X server, not to a connection, so JUCE's id also works on this
    // second one.
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    if (mapped)
        XMapWindow (display, window);
    else
        XUnmapWindow (display, window);

    // Waits until the server has handled the request, so the change is in force when this returns.
    XSync (display, False);
    XCloseDisplay (display);
    return true;
#else
    juce::ignoreUnused (topLevel, mapped);
    return false;
#endif
}

void CvEditorWindow::pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    // Dispatches in slices of 10 ms and looks at the clock between them, so the call can overrun
    // the requested time a little.
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

bool CvEditorWindow::showsOneColour (const juce::Image& image)
{
    // The first pixel is the reference. An image without pixels skips the loops and counts as one
    // colour.
    const auto first = image.getPixelAt (0, 0);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                return false;

    return true;
}

void CvEditorWindow::ignoreDisplayErrors()
{
#if JUCE_LINUX
    // The handler applies to the whole process, including the private connections opened here.
    // Returning lets Xlib carry on after the error.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
#endif
}

juce::StringArray CvEditorWindow::getTopLevelWindowTitles()
{
    juce::StringArray titles;

#if JUCE_LINUX
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return titles;

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;

    // Only direct children of the root window are listed, not the windows nested inside them.
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            // JUCE names its windows in UTF-8, which XFetchName leaves out.
            XTextProperty name {};

            if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                titles.add (juce::String::fromUTF8 ((const char*) name.value, (int) name.nitems));
                XFree (name.value);
            }
        }

        // Xlib allocates the child list, and it is freed even when no title was found.
        if (children != nullptr)
            XFree (children);
    }

    XCloseDisplay (display);
#endif

    return titles;
}

bool CvEditorWindow::exposeWhole() const
{
#if JUCE_LINUX
    auto* peer = holder->getPeer();
    auto* display = peer != nullptr ? XOpenDisplay (nullptr) : nullptr;

    if (display == nullptr)
        return false;

    // The lambda captures its own std::function by reference so that it can call itself for each
    // child. That holds because it runs only within this call.
    std::function<void (::Window)> expose = [display, &expose] (::Window window)
    {
        // Clearing nothing (a window without a background keeps its pixels)
        // but asking for exposures: each owner hears that all of it is to
        // be drawn.
        XClearArea (display, window, 0, 0, 0, 0, True);

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
                expose (children[i]);

            if (children != nullptr)
                XFree (children);
        }
    };

    expose ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    // Makes the server process the requests before the connection closes; the owners still have to
    // dispatch messages before they draw.
    XSync (display, False);
    XCloseDisplay (display);
    return true;
#else
    return false;
#endif
}

juce::Image CvEditorWindow::capture (juce::String& errorMessage) const
{
#if JUCE_LINUX
    auto* peer = holder->getPeer();

    if (peer == nullptr)
    {
        errorMessage = "the editor's window is not on the display";
        return {};
    }

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        errorMessage = "cannot open the display";
        return {};
    }

    // Lets the server finish this connection's requests before anything is measured. It does not
    // make the editor paint, so pending repaints have to be pumped beforehand.
    XSync (display, False);
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    // Only what lies on the screen can be read; a window that hangs over the
    // edge is cut there.
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, window, &attributes);
    ::Window child = 0;
    int screenX = 0, screenY = 0;
    // Turns the window's own origin into root coordinates, because the pixels are read from the
    // root window. That way child windows are in the picture, and so is anything that covers the
    // editor.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &screenX, &screenY, &child);
    const juce::Rectangle<int> screen (0, 0, DisplayWidth (display, DefaultScreen (display)),
                                       DisplayHeight (display, DefaultScreen (display)));
    // A window 400 wide at x = 1800 on a 1920 wide screen leaves 120 columns. XGetImage fails with
    // an error for an area that reaches past the screen.
    const auto visible =
        juce::Rectangle<int> (screenX, screenY, attributes.width, attributes.height).getIntersection (screen);

    // Stays invalid on both failure paths below, which share the closing of the display.
    juce::Image image;

    if (visible.isEmpty())
    {
        errorMessage = "the editor's window lies outside the screen";
    }
    else if (auto* pixels =
                 XGetImage (display, DefaultRootWindow (display), visible.getX(), visible.getY(),
                            (unsigned int) visible.getWidth(), (unsigned int) visible.getHeight(), AllPlanes, ZPixmap))
    {
        image = juce::Image (juce::Image::RGB, visible.getWidth(), visible.getHeight(), false);
        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

        // Scales one colour channel to 0..255 whatever its width. With mask 0xF800 and pixel
        // 0x8000 the shift is 11, the value 16 and the maximum 31, which gives 16 * 255 / 31 =
        // 131.
        auto channel = [] (unsigned long pixel, unsigned long mask)
        {
            // Without this an empty mask would keep the shift loop from ending.
            if (mask == 0)
                return (juce::uint8) 0;

            int shift = 0;

            while (((mask >> shift) & 1) == 0)
                ++shift;

            const auto value = (pixel & mask) >> shift;
            const auto maximum = mask >> shift;
            return (juce::uint8) ((value * 255) / maximum);
        };

        for (int y = 0; y < visible.getHeight(); ++y)
            for (int x = 0; x < visible.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (pixels, x, y);
                out.setPixelColour (x, y,
                                    juce::Colour (channel (pixel, pixels->red_mask),
                                                  channel (pixel, pixels->green_mask),
                                                  channel (pixel, pixels->blue_mask)));
            }

        XDestroyImage (pixels);
    }
    else
    {
        errorMessage = "cannot read the window's pixels";
    }

    XCloseDisplay (display);
    return image;
#else
    errorMessage = "reading the display is only built for Linux";
    return {};
#endif
}
