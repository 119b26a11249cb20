/*
 * Turns typed text into a parameter value and shrinks the label while its text editor is open.
 * editorShown and editorAboutToBeHidden work as a pair through savedBounds.
 */
#include "framework/controls/CvParameterLabel.h"

#include "framework/processor/CvParameter.h"

CvParameterLabel::CvParameterLabel (const juce::String& name, const juce::String& text)
    : juce::Label (name, text),
      CvParamControl (this)
{
    setWantsKeyboardFocus (false);
}

void CvParameterLabel::textWasEdited()
{
    if (parameter == nullptr)
        return;

    // Text that names no value inside the range is ignored; the next poll
    // puts the parameter's own text back.
    const auto value = parameter->getValueForText (getText());

    if (value >= 0.0f && value <= 1.0f)
        parameter->setValueFromUI (value);
}

void CvParameterLabel::editorShown (juce::TextEditor*)
{
    // Kept because the truncation below cannot be undone by scaling back up.
    savedBounds = getBounds();

    const auto x = (float) getX();
    const auto y = (float) getY();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Cuts an eighth off each side, truncating to whole pixels: 80 by 20 at (10, 10) becomes 60 by
    // 15 at (20, 12).
    setBounds ((int) (x + w * 0.125f), (int) (y + h * 0.125f), (int) (w * 0.75f), (int) (h * 0.75f));
}

void CvParameterLabel::editorAboutToBeHidden (juce::TextEditor*)
{
    setBounds (savedBounds);
}

void CvParameterLabel::paintOverChildren (juce::Graphics& g)
{
    paintHighlight (g);
}
