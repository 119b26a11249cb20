#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A processor's editor opened the way a host opens it: in a window of its own
// on the desktop (top left), which follows the editor's size. What the user
// sees can then be read back from the display, child windows included (a
// hosted plug-in draws into a window of its own). Message thread only.
class CvEditorWindow : private juce::ComponentListener
{
public:
    // Null with a message when the processor has no editor or there is no display.
    static std::unique_ptr<CvEditorWindow> open (juce::AudioProcessor& processor, juce::String& errorMessage);

    ~CvEditorWindow() override;

    // Whether there is a display to open an editor on (under xvfb-run, say).
    static bool haveDisplay();

    juce::AudioProcessorEditor& getEditor() noexcept { return *editor; }
    // The window's area on the screen.
    juce::Rectangle<int> getScreenBounds() const;
    // Hides or shows the window as a host does when the user closes or
    // reopens a plug-in's window: the editor stays in it.
    void setVisible (bool shouldBeVisible);

    // Unmaps or maps a component's native window behind JUCE's back, as a
    // host does with a window it owns: JUCE's flags on the component stay
    // as they were. False where there is no X display to do it on.
    static bool mapNativeWindow (juce::Component& topLevel, bool mapped);

    // Lets the editor (and a hosted plug-in, through the host's run loop)
    // paint for a while.
    static void pumpMessages (int milliseconds);

    // Tells the window and every window inside it (a hosted plug-in's) that
    // all of them must be drawn again, as the display does when a window
    // first shows. What the display shows after that (and the messages that
    // draw it) is one whole picture, not a patchwork of partial repaints,
    // whose anti-aliased edges can differ by a shade where two meet. False
    // where there is no X display to do it on.
    bool exposeWhole() const;

    // The window's pixels as the display shows them, cut to the screen.
    // Invalid when the display cannot be read.
    juce::Image capture (juce::String& errorMessage) const;

    // Whether a capture shows one colour only, as a window the display has
    // not drawn yet does.
    static bool showsOneColour (const juce::Image& image);

    // Hosts ignore the errors a display reports for properties only a window
    // manager sets; without one (a virtual display) Xlib would end the
    // process. Call once before the first window opens.
    static void ignoreDisplayErrors();

    // The titles of the windows on the display, of any process (message
    // boxes included). Empty where the display cannot be read this way.
    static juce::StringArray getTopLevelWindowTitles();

private:
    CvEditorWindow() = default;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    std::unique_ptr<juce::Component> holder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (CvEditorWindow)
};
