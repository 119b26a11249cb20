#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvModulationSocket;

// Where a control puts the modulation socket it shows, from the placement
// values its parameter gave the socket. The socket keeps its own size and may
// overhang the control's edge.
struct CvModulationPinPlacement
{
    // A knob or bar: a fraction of the room beside the socket, or, for a
    // negative x placement, the lower left corner.
    static juce::Point<int> forSlider (CvModulationSocket& pin, int controlWidth, int controlHeight);
    // A button: its lower right corner for an x placement above one half,
    // else its lower left corner.
    static juce::Point<int> forButton (CvModulationSocket& pin, int controlWidth, int controlHeight);

    // Adopts the socket as a child of the control, keeping its visibility:
    // the modulation panel decides when sockets show.
    static void adopt (juce::Component& control, CvModulationSocket& pin);
    // Repaints the control when its socket carries modulation, and once more
    // when the modulation has just fallen to zero.
    static void repaintIfModulated (juce::Component& control, CvModulationSocket* pin);

    // The socket handling every bound button shares: taking a socket (pin may
    // be null), placing it after a resize, and letting go of it when the
    // button goes.
    static void attachToButton (juce::Component& button, CvModulationSocket*& attached, CvModulationSocket* pin);
    static void placeOnButton (const juce::Component& button, CvModulationSocket* pin);
    static void releaseFromButton (const juce::Component& button, CvModulationSocket* pin);
};
