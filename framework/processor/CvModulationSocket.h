#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// A modulation socket as the framework sees one: a value (the sum of the
// cables arriving at it, as the last modulation pass left it), an enabled
// flag, and a place on the control that shows it. A modulatable parameter
// owns its socket, which the modulation manager makes for it; the control
// bound to the parameter shows it as a child. The modulation system
// implements it (PinComponent).
class CvModulationSocket
{
public:
    virtual ~CvModulationSocket() = default;

    // The small widget a control adopts as its child.
    virtual juce::Component& getComponent() noexcept = 0;

    virtual float getValue() const noexcept = 0;
    // Modulation is applied only while the control showing the socket is
    // enabled; the control sets the flag.
    virtual bool isSocketEnabled() const noexcept = 0;
    virtual void setSocketEnabled (bool shouldBeEnabled) = 0;

    // The value and the flag themselves, for the one reader that cannot
    // afford a call each time: a parameter's read of its modulated value,
    // which the audio thread makes several times a sample. They live as long
    // as the socket.
    virtual const std::atomic<float>& getValueStore() const noexcept = 0;
    virtual const std::atomic<bool>& getEnabledStore() const noexcept = 0;

    // The owning parameter's count of changes a reading could see: the socket
    // adds to it when its value or its enabled flag changes.
    virtual void setReadingChanges (std::atomic<std::uint32_t>* changes) noexcept = 0;

    // How a parameter or a socket adds to that count, after storing the value
    // it changed, so that a reading that sees the new count sees the value.
    static void noteReadingChange (std::atomic<std::uint32_t>* changes) noexcept
    {
        if (changes != nullptr)
            changes->fetch_add (1, std::memory_order_release);
    }

    // Where the owning control puts the socket, as fractions of the room the
    // control leaves beside it (a negative x: over the control's lower left
    // corner).
    virtual float getPlacementX() const noexcept = 0;
    virtual float getPlacementY() const noexcept = 0;

    // Whether the control should repaint once more, at its unmodulated
    // value; asking clears the request.
    virtual bool takeRefreshRequest() noexcept = 0;

    // A component whose whole area counts as the socket when a cable is
    // dropped (a button's); none by default.
    virtual void setHitArea (juce::Component* area) noexcept = 0;
    virtual juce::Component* getHitArea() const noexcept = 0;

    // A product editor that hides the control keeps the socket hidden while
    // modulation is shown.
    virtual void setHiddenByControl (bool hidden) noexcept = 0;
};
