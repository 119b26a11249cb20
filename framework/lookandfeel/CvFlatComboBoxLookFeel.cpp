/*
 * Draws flat combo boxes and their pop-up menus in colours copied from a colour scheme.
 * applyColourScheme fills both the fields read by drawComboBox and the colour ids that JUCE's own
 * label and menu code looks up, so it has to run again whenever the scheme changes. The box itself
 * is painted by CvControlDrawing.
 */
#include "framework/lookandfeel/CvFlatComboBoxLookFeel.h"

#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvControlDrawing.h"
#include "framework/lookandfeel/CvFonts.h"

CvFlatComboBoxLookFeel::CvFlatComboBoxLookFeel()
    : comboFont (CvFonts::getNewMediaTypeface()),
      popupFont (CvFonts::getNewMediaTypeface())
{
    // Colours for use until applyColourScheme replaces the two backgrounds; the highlighted text
    // stays white.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffdd0b0b));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
}

void CvFlatComboBoxLookFeel::applyColourScheme (const CvColourScheme& scheme)
{
    outlineColour = scheme.getForegroundColour();
    backgroundColour = scheme.getBackgroundColour();
    textColour = scheme.getTextColour();

    setColour (juce::Label::textColourId, textColour);
    setColour (juce::ComboBox::textColourId, textColour);
    setColour (juce::PopupMenu::backgroundColourId, backgroundColour);
    setColour (juce::PopupMenu::textColourId, textColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, scheme.getAccentColour());
}

void CvFlatComboBoxLookFeel::setComboBoxFont (const juce::Font& typeface, float factor)
{
    comboFont = typeface;
    comboFontFactor = factor;
}

void CvFlatComboBoxLookFeel::setPopupMenuFont (const juce::Font& typeface, float size)
{
    popupFont = typeface;
    popupFontSize = size;
}

juce::Font CvFlatComboBoxLookFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Only the height is set here: a 20 pixel box at factor 0.6 gives 12 pixel text.
    return comboFont.withHeight ((float) box.getHeight() * comboFontFactor);
}

juce::Font CvFlatComboBoxLookFeel::getPopupMenuFont()
{
    // JUCE scales the menu window by its target component's transform.
    return popupFont.withHeight (popupFontSize);
}

juce::Component* CvFlatComboBoxLookFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // Null when the options name no parent, which makes JUCE open the menu in a desktop window of
    // its own.
    return options.getParentComponent();
}

void CvFlatComboBoxLookFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                           int buttonW, int buttonH, juce::ComboBox&)
{
    CvControlDrawing::drawComboBox (g, width, height, backgroundColour, outlineColour,
                                    { buttonX, buttonY, buttonW, buttonH });
}
