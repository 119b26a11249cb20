#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Whether an editor can be seen: it and every parent visible, its window on
// the desktop and not minimised, and the window really on the screen.
//
// The last part is for plug-ins. A host owns the top-level window that holds
// the editor's window and hides it, unmaps it or minimises it when the user
// closes or minimises the plug-in; JUCE's visibility flags on our components
// do not change, isShowing() stays true and JUCE passes on no event for it.
// So on X11 the editor's window and each of its ancestors are watched on a
// display connection of our own, which the host's unmapping and mapping of any
// of them wakes; nothing is polled. Elsewhere JUCE's own flags are taken.
//
// Message thread only.
class CvEditorVisibility : private juce::ComponentMovementWatcher
{
public:
    // onChange runs on the message thread when isShown() changes.
    CvEditorVisibility (juce::Component& component, std::function<void()> onChange);
    ~CvEditorVisibility() override;

    bool isShown() const noexcept { return shown; }

    // Whether the window system reports the component's window as on screen
    // (true where it cannot tell).
    bool isWindowOnScreen() const;

    class NativeWatch;

private:
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    void watchPeer();
    void update();

    juce::Component& component;
    std::function<void()> onChange;
    std::unique_ptr<NativeWatch> nativeWatch;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvEditorVisibility)
};
