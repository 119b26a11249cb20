/*
 * Letters labels with one font member, resized to the asking label's height on every call.
 */
#include "framework/lookandfeel/CvMonospaceLabel.h"

#include "framework/lookandfeel/CvFonts.h"

CvMonospaceLabel::CvMonospaceLabel()
    : font (CvFonts::getInconsolataTypeface())
{
}

juce::Font CvMonospaceLabel::getLabelFont (juce::Label& label)
{
    font.setHeight (label.getFont().getHeight() * labelFontMultiplier);
    return font;
}
