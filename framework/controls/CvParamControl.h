#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvParameter;
class CvPluginProcessor;

// The part of every parameter-bound control that the editor and the modulation
// panel see: which parameter it stands for, at which index, and the host's
// highlight. Controls find it on a component by a run-time cast.
class CvParamControl
{
public:
    explicit CvParamControl (juce::Component* owner) noexcept;

    // Binds to the processor's parameter at index.
    void bindToParameter (CvPluginProcessor& processor, int index);
    bool isBound() const noexcept { return parameter != nullptr; }
    bool isParameterAutomatable() const;

    // Writes a value the user chose: inside one host change gesture when the
    // parameter is automatable, so the host records a single move.
    void writeUserValue (float normalised);

    // Drawn after the control's children while the host highlights it.
    void paintHighlight (juce::Graphics& g) const;
    void setHighlight (bool isHighlighted, juce::Colour colour);

    juce::Component* owner;
    bool highlighted = false;
    juce::Colour highlightColour { 0xc80077cc };
    CvParameter* parameter = nullptr;
    int parameterIndex = -1;
};
