#pragma once

#include "framework/lookandfeel/CvControlDrawing.h"
#include "framework/lookandfeel/CvSkin.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CvColourScheme;

// The editor-wide look: thin outlines and filled arcs in the colours of the
// processor's scheme, lettered with the embedded faces. Knobs, bars and tick
// boxes whose parameter is modulated also show the modulated amount, read
// from the control's modulation socket.
class CvLookAndFeel : public juce::LookAndFeel_V3
{
public:
    CvLookAndFeel();

    void setLabelTypeface (const juce::Font& font, float multiplier);
    void setComboBoxTypeface (const juce::Font& font, float multiplier);
    void setTextButtonTypeface (const juce::Font& font, float multiplier);
    void setPopupMenuTypeface (const juce::Font& font, float multiplier);
    // The skin's typeface (made once by the caller) in all four slots with
    // the skin's multipliers, and its toggle style: an editor's lettering in
    // one step.
    void setTypography (const juce::Font& typeface, const CvSkin& skin);

    // The scheme stays the processor's; the look only reads it.
    void setColourScheme (CvColourScheme* scheme) noexcept { colourScheme = scheme; }
    CvColourScheme* getColourScheme() const noexcept { return colourScheme; }
    // Copies the scheme into JUCE's colour table; run after every skin change.
    void applyColourScheme();

    juce::Font getSmallButtonFont() const;
    // The text of a tooltip as JUCE lays out its own: bold 13 px, centred, at
    // most 400 px wide.
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    // juce::Button::LookAndFeelMethods
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool isMouseOver, bool isButtonDown) override;
    void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool isMouseOver,
                             bool isButtonDown) override;

    // juce::PopupMenu::LookAndFeelMethods
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    // juce::Label::LookAndFeelMethods
    juce::Font getLabelFont (juce::Label& label) override;

    // juce::Slider::LookAndFeelMethods
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position, float minPosition,
                           float maxPosition, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float position,
                                     float minPosition, float maxPosition, juce::Slider::SliderStyle style,
                                     juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider& slider) override;

    // juce::DocumentWindow::LookAndFeelMethods
    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;

    // juce::TooltipWindow::LookAndFeelMethods
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPosition,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    bool tooltipsEnabled = false;
    bool boxedToggles = false;
    juce::Font labelFont;
    juce::Font comboBoxFont;
    juce::Font textButtonFont;
    juce::Font popupMenuFont;
    float labelFontMultiplier = 1.0f;
    float comboBoxFontMultiplier = 1.0f;
    float textButtonFontMultiplier = 1.0f;
    float popupMenuFontMultiplier = 1.0f;
    // The editor's interface scale. Pop-up menus leave it alone: JUCE already
    // scales a menu window by the transform of the component it belongs to.
    float interfaceScale = 1.0f;

private:
    void setDefaultColours();
    // The scheme, or the defaults while none is set.
    const CvColourScheme& scheme() const;
    CvControlDrawing::BarStyle barStyle() const;
    // The socket value a control shows as modulation, or 0 when it shows none.
    static float shownModulation (juce::Component& control);

    CvColourScheme* colourScheme = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvLookAndFeel)
};
