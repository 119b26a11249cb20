/*
 * Ties a GUI component to one processor parameter. Until bindToParameter supplies a non-null
 * parameter, user writes are dropped and no highlight is drawn; the pointer is borrowed, so the
 * parameter has to outlive the control's use of it.
 */
#include "framework/controls/CvParamControl.h"

#include "framework/processor/CvParameter.h"
#include "framework/processor/CvPluginProcessor.h"

CvParamControl::CvParamControl (juce::Component* ownerComponent) noexcept
    : owner (ownerComponent)
{
}

void CvParamControl::bindToParameter (CvPluginProcessor& processor, int index)
{
    parameterIndex = index;
    parameter = processor.getCvParameter (index);
}

bool CvParamControl::isParameterAutomatable() const
{
    return parameter != nullptr && parameter->isAutomatable();
}

void CvParamControl::writeUserValue (float normalised)
{
    if (parameter == nullptr)
        return;

    // A parameter the host cannot automate is written without a gesture around it.
    if (! parameter->isAutomatable())
    {
        parameter->setValueFromUI (normalised);
        return;
    }

    parameter->beginChangeGesture();
    parameter->setValueFromUI (normalised);
    parameter->endChangeGesture();
}

void CvParamControl::paintHighlight (juce::Graphics& g) const
{
    // Only automatable parameters show the highlight, although setHighlight stores the flag for
    // the others too.
    if (! highlighted || ! isParameterAutomatable() || owner == nullptr)
        return;

    g.setColour (highlightColour);
    g.drawRoundedRectangle (0.0f, 0.0f, (float) owner->getWidth(), (float) owner->getHeight(), 5.0f, 5.0f);
}

void CvParamControl::setHighlight (bool isHighlighted, juce::Colour colour)
{
    highlighted = isHighlighted;
    highlightColour = colour;

    if (owner != nullptr)
        owner->repaint();
}
