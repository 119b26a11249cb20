// The X11 declarations JUCE loads at run time are needed here only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "framework/editor/CvEditorVisibility.h"

#include <map>
#include <vector>

#if JUCE_LINUX || JUCE_BSD

namespace
{
    juce::X11Symbols& x11()
    {
        return *juce::X11Symbols::getInstance();
    }

    // Requests to windows that belong to the host may meet a window that has
    // just gone. Xlib's default answer to that error ends the process, and a
    // host's may too, so while a request of ours runs, errors on our own
    // connection are swallowed and everything else goes to the handler that
    // was there.
    class ErrorTrap
    {
    public:
        explicit ErrorTrap (::Display* display)
            : connection (display)
        {
            trapped = display;
            failed = false;
            previous = x11().xSetErrorHandler (&handle);
        }

        ~ErrorTrap()
        {
            x11().xSync (connection, False);
            x11().xSetErrorHandler (previous);
            trapped = nullptr;
        }

        bool hasFailed() const noexcept { return failed; }

    private:
        static int handle (::Display* display, XErrorEvent* error)
        {
            if (display == trapped)
            {
                failed = true;
                return 0;
            }

            return previous != nullptr ? previous (display, error) : 0;
        }

        ::Display* connection;
        static inline ::Display* trapped = nullptr;
        static inline XErrorHandler previous = nullptr;
        static inline bool failed = false;
    };
} // namespace

// One display connection for every watched window in the process, asleep in
// the message loop until the X server reports a change to one of them.
class CvEditorVisibilityConnection
{
public:
    class Client
    {
    public:
        virtual ~Client() = default;
        virtual void windowsChanged() = 0;
    };

    CvEditorVisibilityConnection()
    {
        display = x11().xOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        wmState = x11().xInternAtom (display, "WM_STATE", False);
        fd = x11().xConnectionNumber (display);
        juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { dispatch(); });
    }

    ~CvEditorVisibilityConnection()
    {
        if (display == nullptr)
            return;

        juce::LinuxEventLoop::unregisterFdCallback (fd);
        x11().xCloseDisplay (display);
    }

    ::Display* getDisplay() const noexcept { return display; }
    Atom getWmStateAtom() const noexcept { return wmState; }

    void add (Client& client) { clients.push_back (&client); }

    void remove (Client& client)
    {
        clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());
    }

    // Windows watched by more than one client stay watched until the last lets go.
    void select (::Window window)
    {
        if (selections[window]++ == 0)
            x11().xSelectInput (display, window, StructureNotifyMask | PropertyChangeMask);
    }

    void deselect (::Window window)
    {
        const auto found = selections.find (window);

        if (found == selections.end() || --found->second > 0)
            return;

        selections.erase (found);
        x11().xSelectInput (display, window, NoEventMask);
    }

    // Takes what has arrived, including events that a request of ours
    // already read into Xlib's queue (they would not wake the loop again).
    void dispatch()
    {
        if (display == nullptr || dispatching)
            return;

        const juce::ScopedValueSetter<bool> guard (dispatching, true);
        bool changed = false;

        while (x11().xPending (display) > 0)
        {
            XEvent event {};
            x11().xNextEvent (display, &event);

            switch (event.type)
            {
                case MapNotify:
                case UnmapNotify:
                case ReparentNotify:
                case DestroyNotify:
                    changed = true;
                    break;

                case PropertyNotify:
                    changed = changed || event.xproperty.atom == wmState;
                    break;

                default:
                    break;
            }

            // A client that looks again may queue more; the loop takes those too.
            if (changed)
            {
                changed = false;
                const auto snapshot = clients;

                for (auto* client : snapshot)
                    if (std::find (clients.begin(), clients.end(), client) != clients.end())
                        client->windowsChanged();
            }
        }
    }

private:
    ::Display* display = nullptr;
    Atom wmState = 0;
    int fd = -1;
    bool dispatching = false;
    std::vector<Client*> clients;
    std::map<::Window, int> selections;
};

// The editor's window and its ancestors up to the root: whether the window
// is mapped all the way up and none of them is iconified.
class CvEditorVisibility::NativeWatch : private CvEditorVisibilityConnection::Client
{
public:
    explicit NativeWatch (std::function<void()> changedCallback)
        : changed (std::move (changedCallback))
    {
        if (connection->getDisplay() != nullptr)
            connection->add (*this);
    }

    ~NativeWatch() override
    {
        if (connection->getDisplay() == nullptr)
            return;

        connection->remove (*this);
        setChain ({});
    }

    void watch (void* nativeHandle)
    {
        target = (::Window) (juce::pointer_sized_uint) nativeHandle;
        refresh();
    }

    bool isOnScreen() const noexcept { return onScreen; }

private:
    void windowsChanged() override
    {
        const auto before = onScreen;
        refresh();

        if (onScreen != before && changed)
            changed();
    }

    void refresh()
    {
        auto* display = connection->getDisplay();

        if (display == nullptr || target == 0)
        {
            setChain ({});
            onScreen = true;
            return;
        }

        // The windows are watched before they are looked at, so that a change
        // between the two still arrives as an event. A host may have moved
        // the window into another meanwhile: then the new line is watched.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto ancestry = readAncestry (display);

            if (ancestry == chain)
                break;

            setChain (ancestry);
        }

        bool mapped = true;

        {
            ErrorTrap trap (display);
            XWindowAttributes attributes {};

            if (x11().xGetWindowAttributes (display, target, &attributes) != 0)
                mapped = attributes.map_state == IsViewable;
        }

        onScreen = mapped && ! anyIconified (display);
        connection->dispatch();
    }

    // The window and its ancestors, the root left out.
    std::vector<::Window> readAncestry (::Display* display) const
    {
        std::vector<::Window> ancestry;
        ErrorTrap trap (display);

        for (auto window = target; window != 0;)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (x11().xQueryTree (display, window, &root, &parent, &children, &count) == 0)
                break;

            if (children != nullptr)
                x11().xFree (children);

            if (window == root)
                break;

            ancestry.push_back (window);
            window = parent;
        }

        return ancestry;
    }

    // Where a window manager keeps a minimised window mapped, its state says so.
    bool anyIconified (::Display* display) const
    {
        const auto wmState = connection->getWmStateAtom();
        ErrorTrap trap (display);

        for (auto window : chain)
        {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;

            if (x11().xGetWindowProperty (display, window, wmState, 0, 1, False, wmState, &type, &format, &items,
                                          &remaining, &data)
                != Success)
                continue;

            const auto iconic =
                data != nullptr && format == 32 && items > 0 && *reinterpret_cast<const long*> (data) == IconicState;

            if (data != nullptr)
                x11().xFree (data);

            if (iconic)
                return true;
        }

        return false;
    }

    void setChain (const std::vector<::Window>& windows)
    {
        auto* display = connection->getDisplay();

        if (display == nullptr || windows == chain)
            return;

        ErrorTrap trap (display);

        for (auto window : windows)
            connection->select (window);

        for (auto window : chain)
            connection->deselect (window);

        chain = windows;
    }

    juce::SharedResourcePointer<CvEditorVisibilityConnection> connection;
    std::function<void()> changed;
    ::Window target = 0;
    std::vector<::Window> chain;
    bool onScreen = true;
};

#else

// JUCE's own flags say all that is known here.
class CvEditorVisibility::NativeWatch
{
public:
    explicit NativeWatch (std::function<void()>) {}
    void watch (void*) {}
    bool isOnScreen() const noexcept { return true; }
};

#endif

//==============================================================================
CvEditorVisibility::CvEditorVisibility (juce::Component& componentToWatch, std::function<void()> changeCallback)
    : juce::ComponentMovementWatcher (&componentToWatch),
      component (componentToWatch),
      onChange (std::move (changeCallback))
{
    watchPeer();
    shown = component.isShowing() && isWindowOnScreen();
}

CvEditorVisibility::~CvEditorVisibility() = default;

bool CvEditorVisibility::isWindowOnScreen() const
{
    return nativeWatch == nullptr || nativeWatch->isOnScreen();
}

void CvEditorVisibility::componentMovedOrResized (bool, bool)
{
}

void CvEditorVisibility::componentPeerChanged()
{
    watchPeer();
    update();
}

void CvEditorVisibility::watchPeer()
{
    auto* peer = component.getPeer();

    if (peer == nullptr)
    {
        nativeWatch.reset();
    }
    else
    {
        if (nativeWatch == nullptr)
            nativeWatch = std::make_unique<NativeWatch> ([this] { update(); });

        nativeWatch->watch (peer->getNativeHandle());
    }
}

void CvEditorVisibility::componentVisibilityChanged()
{
    update();
}

void CvEditorVisibility::update()
{
    const auto nowShown = component.isShowing() && isWindowOnScreen();

    if (nowShown == shown)
        return;

    shown = nowShown;

    if (onChange)
        onChange();
}
