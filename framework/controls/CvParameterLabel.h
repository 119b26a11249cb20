#pragma once

#include "framework/controls/CvParamControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A label that shows a parameter's text and, when editable, takes a typed
// value for it. While its text editor is open it shrinks around its centre.
class CvParameterLabel : public juce::Label, public CvParamControl
{
public:
    CvParameterLabel (const juce::String& name, const juce::String& text);

    void textWasEdited() override;
    void editorShown (juce::TextEditor* editor) override;
    void editorAboutToBeHidden (juce::TextEditor* editor) override;
    void paintOverChildren (juce::Graphics& g) override;

    juce::Rectangle<int> savedBounds;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvParameterLabel)
};
