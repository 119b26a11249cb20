/*
 * A latching parameter button that draws the host's highlight over its image and leaves placing
 * and releasing its modulation pin to CvModulationPinPlacement.
 */
#include "framework/controls/CvSVGButton.h"

#include "framework/controls/CvModulationPinPlacement.h"
#include "framework/processor/CvModulationSocket.h"

CvSVGButton::CvSVGButton (const juce::String& name)
    : juce::DrawableButton (name, juce::DrawableButton::ImageOnButtonBackground),
      CvParamControl (this)
{
    setClickingTogglesState (true);
}

CvSVGButton::~CvSVGButton()
{
    // Done here, while the button is still a complete component; the base destructors run
    // afterwards.
    CvModulationPinPlacement::releaseFromButton (*this, modulationPin);
}

void CvSVGButton::paintOverChildren (juce::Graphics& g)
{
    paintHighlight (g);
}

void CvSVGButton::resized()
{
    juce::DrawableButton::resized();
    CvModulationPinPlacement::placeOnButton (*this, modulationPin);
}

void CvSVGButton::attachModulationPin (CvModulationSocket* pin)
{
    CvModulationPinPlacement::attachToButton (*this, modulationPin, pin);
}
