#include "framework/controls/CvTriggerButton.h"

CvTriggerButton::CvTriggerButton (const juce::String& name)
    : juce::DrawableButton (name, juce::DrawableButton::ImageOnButtonBackground)
{
    setClickingTogglesState (false);
}

void CvTriggerButton::paintButton (juce::Graphics& g, bool, bool isButtonDown)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (findColour (juce::Label::textColourId));
    g.fillEllipse (0.0f, 0.0f, w, h);

    // Lit while pressed, or while the owner holds it on to show a firing.
    if (isButtonDown || getToggleState())
    {
        g.setColour (juce::Colour (0xffff0000));
        g.fillEllipse (2.0f, 2.0f, w - 4.0f, h - 4.0f);
    }
}
