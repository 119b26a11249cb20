#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvColourScheme;

// The modulator type menus of the modulation panel: a plain outlined box with
// two small arrow heads, its text sized to the box.
class CvFlatComboBoxLookFeel : public juce::LookAndFeel_V3
{
public:
    CvFlatComboBoxLookFeel();

    void applyColourScheme (const CvColourScheme& scheme);
    // The box text is the typeface at factor x the box height.
    void setComboBoxFont (const juce::Font& typeface, float factor);
    // The pop-up text is the typeface at its 100 % size; JUCE scales the menu
    // window by the transform of the box or slot it is shown for.
    void setPopupMenuFont (const juce::Font& typeface, float size);

    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getPopupMenuFont() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;

    juce::Colour backgroundColour { 0xffffffff };
    juce::Colour outlineColour { 0xff000000 };
    juce::Colour textColour { 0x00000000 };
    juce::Font comboFont;
    float comboFontFactor = 0.6f;
    juce::Font popupFont;
    float popupFontSize = 10.0f;
    // The editor's interface scale; the pop-up font does not multiply by it.
    float scale = 1.0f;
};
