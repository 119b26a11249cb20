/*
 * Lays a text label over the middle of a knob and refreshes it from the parameter on each update.
 * The label lets mouse events through, so the knob receives them and decides by position whether a
 * double-click was meant for the text. Size and text length come from public fields, read at the
 * next resize or update.
 */
#include "framework/controls/CvLabeledSlider.h"

#include "framework/processor/CvParameter.h"

CvLabeledSlider::CvLabeledSlider (const juce::String& name)
    : CvSlider (name),
      parameterLabel (std::make_unique<CvParameterLabel> (name + " label", juce::String()))
{
    parameterLabel->setFont (juce::Font (13.0f));
    parameterLabel->setEditable (false, false, false);
    parameterLabel->setInterceptsMouseClicks (false, false);
    parameterLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    parameterLabel->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*parameterLabel);
}

CvLabeledSlider::~CvLabeledSlider() = default;

void CvLabeledSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (labelEditableOnDoubleClick && parameterLabel->getBounds().contains (e.getPosition()))
    {
        if (parameterLabel->isEnabled() && ! e.mods.isRightButtonDown())
            parameterLabel->showEditor();

        // A double-click on the text stops here even if no editor opened, so it never triggers the
        // slider's own double-click action.
        return;
    }

    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
}

void CvLabeledSlider::resized()
{
    CvSlider::resized();

    const auto w = getWidth();
    const auto h = getHeight();
    // At 100 by 60 with labelHeight 24, the label is 90 wide and sits at x 5, y 18.
    const auto labelWidth = (int) ((float) w - (float) w / 10.0f);
    parameterLabel->setBounds ((int) ((float) w * 0.5f) - labelWidth / 2, (int) ((float) h * 0.5f) - labelHeight / 2,
                               labelWidth, labelHeight);
}

void CvLabeledSlider::setLabelFontHeight (float height)
{
    parameterLabel->setFont (parameterLabel->getFont().withHeight (height));
}

void CvLabeledSlider::updateFromParameter()
{
    CvSlider::updateFromParameter();

    // Text being typed must not be overwritten by an update.
    if (parameter != nullptr && ! parameterLabel->isBeingEdited())
        parameterLabel->setText (parameter->getCurrentText (textLength), juce::dontSendNotification);
}
