/*
 * Adds two arrow buttons to the choice box. A click on one steps the selection with wrap-around,
 * marks it as the user's and writes it to the parameter at once. The chevrons are parsed from SVG
 * text and recoloured in place, so arrowColour must match the colour the drawings currently have.
 */
#include "framework/controls/CvComboBoxLR.h"

namespace
{
    const char* const leftChevronSvg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200">)"
        R"(<path d="M130 30 L60 100 L130 170 L145 155 L90 100 L145 45 Z" fill="#000000"/></svg>)";

    const char* const rightChevronSvg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200">)"
        R"(<path d="M70 30 L140 100 L70 170 L55 155 L110 100 L55 45 Z" fill="#000000"/></svg>)";

    std::unique_ptr<juce::Drawable> parseSvg (const char* svgText)
    {
        // Text that does not parse gives an empty drawing instead of null.
        if (auto svg = juce::XmlDocument::parse (svgText))
            return juce::Drawable::createFromSVG (*svg);

        return std::make_unique<juce::DrawablePath>();
    }
}

CvComboBoxLR::CvComboBoxLR (const juce::String& name)
    : CvComboBox (name),
      leftArrow (std::make_unique<juce::DrawableButton> ("l", juce::DrawableButton::ImageOnButtonBackground)),
      rightArrow (std::make_unique<juce::DrawableButton> ("r", juce::DrawableButton::ImageOnButtonBackground)),
      leftDrawing (parseSvg (leftChevronSvg)),
      rightDrawing (parseSvg (rightChevronSvg)),
      arrowColour (juce::Colours::black)
{
    for (auto* arrow : { leftArrow.get(), rightArrow.get() })
    {
        addAndMakeVisible (*arrow);
        arrow->addListener (this);
    }

    setArrowColour (juce::Colours::white);
    setArrowColour (juce::Colour (0xff008000));
}

CvComboBoxLR::~CvComboBoxLR()
{
    leftArrow->removeListener (this);
    rightArrow->removeListener (this);
}

void CvComboBoxLR::setArrowColour (juce::Colour colour)
{
    // Only fills equal to the old colour are replaced. The SVG fills are black, which is why
    // arrowColour starts as black.
    leftDrawing->replaceColour (arrowColour, colour);
    rightDrawing->replaceColour (arrowColour, colour);
    arrowColour = colour;

    // The buttons keep their own copies of the drawings, so a recoloured drawing has to be handed
    // over again.
    leftArrow->setImages (leftDrawing.get());
    rightArrow->setImages (rightDrawing.get());
}

void CvComboBoxLR::resized()
{
    CvComboBox::resized();

    const auto w = getWidth();
    const auto h = getHeight();
    const auto arrowWidth = h / 2;
    // For a box 120 wide and 20 high, arrowWidth is 10 and arrowsStart 110: the left arrow covers
    // 100 to 110, the right one 110 to 120.
    const auto arrowsStart = (int) ((float) w - (float) h / 2.0f);

    leftArrow->setBounds (arrowsStart - arrowWidth, 0, arrowWidth, h);
    rightArrow->setBounds (w - arrowWidth, 0, arrowWidth, h);
    leftArrow->toFront (false);
    rightArrow->toFront (false);
}

void CvComboBoxLR::buttonClicked (juce::Button* button)
{
    const auto current = getSelectedItemIndex();
    auto next = current;

    // With four items maxItemIndex is 3: left from 0 goes to 3, and right from 3 goes to 0. With
    // nothing selected, current is -1, so left picks the last item and right the first.
    if (button == leftArrow.get())
        next = current - 1 < 0 ? maxItemIndex : current - 1;
    else if (button == rightArrow.get())
        next = current + 1 > maxItemIndex ? 0 : current + 1;
    else
        return;

    setSelectedId (getItemId (next), juce::sendNotificationAsync);
    selectedIndex = getSelectedItemIndex();
    userChangePending = true;
    writeSelectionToParameter();
}
