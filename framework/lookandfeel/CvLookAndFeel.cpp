/*
 * Draws the editor's standard JUCE controls: buttons, toggles, menus, combo boxes, sliders, title
 * bars and tooltips. Colours reach the screen by two paths. Painting methods here ask scheme()
 * each time, while JUCE's own drawing and the tooltip use colour ids that applyColourScheme copies
 * from the scheme, so a change needs both that call and a repaint. Knobs and bars go through
 * CvControlDrawing first; then the amount from shownModulation is laid over them as a translucent
 * accent. Fonts are kept as members and sized on request.
 */
#include "framework/lookandfeel/CvLookAndFeel.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/controls/CvButton.h"
#include "framework/controls/CvSlider.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvControlDrawing.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/lookandfeel/CvLookAndFeelWindowButton.h"
#include "framework/processor/CvModulationSocket.h"

#include <cmath>

namespace
{
    constexpr float modulationAlpha = 0.7f;
    // The top of a knob, where a bipolar arc starts.
    constexpr float topAngle = 6.28318f;
    const juce::Colour transparentWhite (0x00ffffff);

    void strokeRectangle (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
    {
        juce::Path outline;
        outline.addRectangle (area);
        g.strokePath (outline, juce::PathStrokeType (thickness));
    }
}

CvLookAndFeel::CvLookAndFeel()
{
    setDefaultColours();

    // Built once and shared by the four settings, since each getter call parses the typeface
    // again.
    const auto newMedia = CvFonts::getNewMediaTypeface();
    setTextButtonTypeface (newMedia, 1.0f);
    setComboBoxTypeface (newMedia, 1.0f);
    setLabelTypeface (newMedia, 1.0f);
    setPopupMenuTypeface (newMedia, 1.0f);
    interfaceScale = 1.0f;
}

void CvLookAndFeel::setDefaultColours()
{
    // Reads the combo box outline before it is set to black further down, so the first call gives
    // the list box the colour that was there before; moving this line changes that.
    setColour (juce::ListBox::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffbbbbdd));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xffbc5000));
    setColour (juce::Slider::trackColourId, juce::Colour (0x7f000000));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::ProgressBar::backgroundColourId, CvColourScheme::withAlpha (juce::Colours::white, 0.6f));
    setColour (juce::ProgressBar::foregroundColourId, CvColourScheme::withAlpha (juce::Colour (0xff008000), 0.7f));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::black);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
    setColour (juce::ComboBox::buttonColourId, juce::Colours::black);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::black);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff555555));
    setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
    setColour (juce::TooltipWindow::outlineColourId, juce::Colours::white);
}

void CvLookAndFeel::setLabelTypeface (const juce::Font& font, float multiplier)
{
    labelFont = font;
    labelFontMultiplier = multiplier;
}

void CvLookAndFeel::setComboBoxTypeface (const juce::Font& font, float multiplier)
{
    comboBoxFont = font;
    comboBoxFontMultiplier = multiplier;
}

void CvLookAndFeel::setTextButtonTypeface (const juce::Font& font, float multiplier)
{
    textButtonFont = font;
    textButtonFontMultiplier = multiplier;
}

void CvLookAndFeel::setPopupMenuTypeface (const juce::Font& font, float multiplier)
{
    popupMenuFont = font;
    popupMenuFontMultiplier = multiplier;
}

void CvLookAndFeel::setTypography (const juce::Font& typeface, const CvSkin& skin)
{
    setLabelTypeface (typeface, skin.labelMultiplier);
    setPopupMenuTypeface (typeface, skin.popupMenuMultiplier);
    setTextButtonTypeface (typeface, skin.textButtonMultiplier);
    setComboBoxTypeface (typeface, skin.comboBoxMultiplier);
    boxedToggles = skin.boxedToggles;
}

// The fallback is a function static: made on first use and kept for the rest of the program, so
// the returned reference stays valid even with no scheme set.
const CvColourScheme& CvLookAndFeel::scheme() const
{
    static const CvColourScheme defaults;
    return colourScheme != nullptr ? *colourScheme : defaults;
}

// Covers only the ids listed; others, such as the scroll bar thumb and the slider track, keep what
// setDefaultColours gave them. Call it again after the scheme's colours change, because the values
// are copied.
void CvLookAndFeel::applyColourScheme()
{
    const auto& s = scheme();
    const auto text = s.getTextColour();

    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::PopupMenu::backgroundColourId, s.getBackgroundColour());
    setColour (juce::PopupMenu::highlightedBackgroundColourId, s.getAccentColour());
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::ComboBox::arrowColourId, text);
    setColour (juce::ComboBox::outlineColourId, s.getForegroundColour());
    setColour (juce::ComboBox::buttonColourId, text);
    setColour (juce::TooltipWindow::backgroundColourId, s.getForegroundColour());
    setColour (juce::TooltipWindow::textColourId, s.getBackgroundColour());
    setColour (juce::TooltipWindow::outlineColourId, s.getBackgroundColour());
    setColour (juce::Label::textColourId, text);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::TextEditor::textColourId, text);
}

juce::Font CvLookAndFeel::getSmallButtonFont() const
{
    return textButtonFont.withHeight (10.0f * textButtonFontMultiplier);
}

// Shared by getTooltipBounds and drawTooltip, so the window is measured with the same line breaks
// that are painted later. Using another font or width limit in one of them would clip or misplace
// the text.
juce::TextLayout CvLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    constexpr float tooltipFontHeight = 13.0f;
    constexpr float maxTooltipWidth = 400.0f;

    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, juce::Font (tooltipFontHeight, juce::Font::bold), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, maxTooltipWidth);
    return layout;
}

// Zero stands for nothing to show: the control is neither a CvSlider nor a CvButton, has no pin,
// or its socket is disabled. Callers test for exactly 0 and skip their overlay.
float CvLookAndFeel::shownModulation (juce::Component& control)
{
    CvModulationSocket* pin = nullptr;

    if (auto* slider = dynamic_cast<CvSlider*> (&control))
        pin = slider->getModulationPin();
    else if (auto* button = dynamic_cast<CvButton*> (&control))
        pin = button->getModulationPin();

    if (pin == nullptr || ! pin->isSocketEnabled())
        return 0.0f;

    return pin->getValue();
}

//==============================================================================
void CvLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool isMouseOver, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    if (! (w - 1.0f > 0.0f && h - 1.0f > 0.0f))
        return;

    // A modulator's image toggle shows its box only under the mouse.
    if (dynamic_cast<AutomatableCvSVGButton*> (&button) != nullptr && ! isMouseOver)
        return;

    juce::Path box;
    // The half-pixel inset puts the 1 pixel stroke on whole pixels: around x = 0.5 it covers 0 to
    // 1, and at width 20 the right side covers 19 to 20.
    box.addRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f);

    g.setColour (button.getToggleState() ? scheme().getAccentColour() : transparentWhite);
    g.fillPath (box);
    g.setColour (scheme().getForegroundColour());
    g.strokePath (box, juce::PathStrokeType (1.0f));
}

juce::Font CvLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return textButtonFont.withHeight (textButtonFontMultiplier * ((float) buttonHeight * 0.6f));
}

// Outline, tick area, then caption. With boxedToggles the tick area is the whole button and the
// caption lies on top of it, so the order matters.
void CvLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver,
                                      bool isButtonDown)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto enabled = button.isEnabled();

    g.setColour (enabled ? scheme().getForegroundColour() : scheme().getSecondaryColour());
    strokeRectangle (g, { 0.0f, 0.0f, (float) w, (float) h }, 1.0f);

    if (! boxedToggles)
        strokeRectangle (g, { 0.0f, 0.0f, (float) h, (float) h }, 1.0f);

    const auto tickWidth = boxedToggles ? (float) w : (float) h;
    // The button itself is passed on, because drawTickBox looks up its modulation pin.
    drawTickBox (g, button, 0.0f, 0.0f, tickWidth, (float) h, button.getToggleState(), enabled, isMouseOver,
                 isButtonDown);

    // Needed after drawTickBox, which leaves its own colour set.
    g.setColour (scheme().getTextColour());
    g.setFont (getSmallButtonFont());

    // Has to follow setColour, which would put the colour's own alpha back.
    if (! enabled)
        g.setOpacity (0.5f);

    if (boxedToggles)
    {
        g.drawFittedText (button.getButtonText(), 0, 0, w, h, juce::Justification::centred, 10);
    }
    else
    {
        const auto textX = (int) ((float) h + 5.0f);
        g.drawFittedText (button.getButtonText(), textX, 0, w - textX - 2, h, juce::Justification::centredLeft, 10);
    }
}

void CvLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                 bool ticked, bool isEnabled, bool, bool)
{
    const juce::Rectangle<float> area (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f);
    const auto accent = scheme().getAccentColour();
    const auto secondary = scheme().getSecondaryColour();
    // Clamped to one full swing either way, since the bar length below scales with it.
    const auto m = juce::jlimit (-1.0f, 1.0f, shownModulation (component));

    if (m == 0.0f)
    {
        g.setColour (! isEnabled ? secondary : (ticked ? accent : transparentWhite));
        g.fillRect (area);
        return;
    }

    juce::Colour fill;

    // Half accent means modulation pulls against the toggle state: ticked with m = -0.3, or
    // unticked with m = 0.3. When it pulls the same way, the fill is the one the state has without
    // modulation. A disabled box is secondary in each case.
    if (ticked)
        fill = ! isEnabled ? secondary : (m < 0.0f ? CvColourScheme::withAlpha (accent, 0.5f) : accent);
    else
        fill = ! isEnabled ? secondary : (m > 0.0f ? CvColourScheme::withAlpha (accent, 0.5f) : transparentWhite);

    g.setColour (fill);
    g.fillRect (area);

    // The modulation amount as a bar from the middle, right for positive.
    const auto centre = (float) component.getWidth() * 0.5f;
    // At width 100 and m = 0.5 this is (50 - 2) / 2 = 24, a bar from 50 to 74; at m = 1 it is 49
    // and ends at 99, one pixel in from the edge.
    const auto length = ((float) component.getWidth() * m - 2.0f) * 0.5f;
    g.setColour (CvColourScheme::withAlpha (juce::Colours::white, 0.5f));

    if (length >= 0.0f)
        g.fillRect (centre, area.getY(), length, area.getHeight());
    else
        g.fillRect (centre + length, area.getY(), -length, area.getHeight());
}

void CvLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    const auto on = button.getToggleState();
    // Only the background and caption are painted here; the button's image is a child component
    // that paints itself on top.
    g.fillAll (on ? scheme().getAccentColour() : transparentWhite);

    if (button.getStyle() != juce::DrawableButton::ImageAboveTextLabel)
        return;

    // A quarter of the height, at most 16: 40 gives 10, 100 gives 16. A button too low for a
    // quarter to round to one pixel gets no caption.
    const auto textHeight = juce::jmin (16, button.proportionOfHeight (0.25f));

    if (textHeight <= 0)
        return;

    g.setFont ((float) textHeight);
    g.setColour (button.findColour (on ? juce::DrawableButton::textColourOnId : juce::DrawableButton::textColourId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f));
    g.drawFittedText (button.getButtonText(), 2, button.getHeight() - textHeight - 1, button.getWidth() - 4, textHeight,
                      juce::Justification::centred, 1);
}

//==============================================================================
juce::Font CvLookAndFeel::getPopupMenuFont()
{
    // The menu's 100 % size: JUCE scales a menu window by the transform of
    // the component it is shown for, which carries the interface scale.
    return popupMenuFont.withHeight (popupMenuFontMultiplier * 14.0f);
}

void CvLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight)
{
    // The V2 version measures with getPopupMenuFont, so item sizes follow the pop-up multiplier.
    juce::LookAndFeel_V2::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth,
                                                     idealHeight);
}

juce::Component* CvLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return juce::LookAndFeel_V2::getParentComponentForMenuOptions (options);
}

//==============================================================================
void CvLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    // The empty area leaves out the arrow heads.
    CvControlDrawing::drawComboBox (g, width, height, scheme().getBackgroundColour(), scheme().getForegroundColour(),
                                    {});
}

juce::Font CvLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return comboBoxFont.withHeight (12.0f * comboBoxFontMultiplier);
}

juce::Font CvLookAndFeel::getLabelFont (juce::Label& label)
{
    // Only the height of the label's font survives; its face and style are replaced.
    return labelFont.withHeight (label.getFont().getHeight() * labelFontMultiplier);
}

//==============================================================================
CvControlDrawing::BarStyle CvLookAndFeel::barStyle() const
{
    const auto foreground = scheme().getForegroundColour();
    return { foreground, foreground, scheme().getSecondaryColour(), false };
}

void CvLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                      float minPosition, float maxPosition, juce::Slider::SliderStyle style,
                                      juce::Slider& slider)
{
    auto* cvSlider = dynamic_cast<CvSlider*> (&slider);
    const auto bipolar = cvSlider != nullptr && cvSlider->isBipolarDisplay();

    if (! CvControlDrawing::drawLinearSlider (*this, g, x, y, width, height, position, minPosition, maxPosition, style,
                                              slider, barStyle(), bipolar))
        return;

    // The overlay is for horizontal bars that fill from the left. It is left out while a mouse
    // button is down, so a drag shows the plain value.
    if (style != juce::Slider::LinearBar || bipolar || slider.isMouseButtonDown())
        return;

    const auto m = shownModulation (slider);

    if (m == 0.0f)
        return;

    const auto fx = (float) x;
    const auto fy = (float) y;
    // m is a share of the full travel, which is the width less x on both sides. With x = 1, width
    // 102 and m = 0.3 this is 30, so at position 40 the overlay covers 40 to 70, and for m = -0.3
    // it covers 10 to 40.
    const auto length = std::abs (((float) width - 2.0f * fx) * m);
    g.setColour (CvColourScheme::withAlpha (scheme().getAccentColour(), modulationAlpha));
    g.fillRect (m > 0.0f ? juce::Rectangle<float> (position, fy, length, (float) height)
                         : juce::Rectangle<float> (position - length, fy, length, (float) height));
}

void CvLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int, int, int width, int height, float, float, float,
                                                juce::Slider::SliderStyle, juce::Slider& slider)
{
    CvControlDrawing::drawFrame (g, { 0.0f, 0.0f, (float) width, (float) height }, slider, barStyle());
}

void CvLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                      float startAngle, float endAngle, juce::Slider& slider)
{
    auto* cvSlider = dynamic_cast<CvSlider*> (&slider);
    const auto bipolar = cvSlider != nullptr && cvSlider->isBipolarDisplay();
    const CvControlDrawing::KnobStyle style { scheme().getForegroundColour(), scheme().getSecondaryColour(),
                                              CvColourScheme::withAlpha (juce::Colours::black, 0.7f).getAlpha(),
                                              topAngle };
    // Kept so the modulation arc shares the bounds and the value angle of the knob just drawn.
    const auto knob =
        CvControlDrawing::drawKnob (g, x, y, width, height, position, startAngle, endAngle, slider, style, bipolar);

    if (cvSlider == nullptr || slider.isMouseButtonDown())
        return;

    const auto m = shownModulation (slider);

    if (m == 0.0f)
        return;

    // Clamped so the arc stops at the end of the travel: position 0.8 with m = 0.5 would be 1.3
    // and becomes 1.0.
    const auto modulated = juce::jlimit (0.0f, 1.0f, m + position);
    const auto modulatedAngle = startAngle + modulated * (endAngle - startAngle);

    juce::Path arc;
    // Runs from the value to the modulated value, so with negative modulation it goes backwards:
    // position 0.5 and m = -0.2 give an arc from 0.5 down to 0.3 of the travel.
    arc.addPieSegment (knob.left, knob.top, knob.diameter, knob.diameter, knob.angle, modulatedAngle,
                       CvControlDrawing::arcInnerRadius);
    g.setColour (CvColourScheme::withAlpha (scheme().getAccentColour(), modulationAlpha));
    g.fillPath (arc);
}

//==============================================================================
void CvLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                int titleSpaceX, int titleSpaceW, const juce::Image*,
                                                bool drawTitleTextOnLeft)
{
    if (w * h == 0)
        return;

    g.setColour (scheme().getBackgroundColour());
    g.fillAll();

    const juce::Font font ((float) h * 0.65f, juce::Font::bold);
    g.setFont (font);

    const auto textWidth = juce::jmin (titleSpaceW, font.getStringWidth (window.getName()));
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textWidth) / 2);

    // Centred on the whole window, the text can run past its space, so it is pushed back into it.
    // With w = 300, a space of 10 to 210 and 200 pixels of text, 50 + 200 passes 210 and textX
    // becomes 10.
    if (textX + textWidth > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textWidth;

    g.setColour (scheme().getTextColour());
    g.drawText (window.getName(), textX, 0, textWidth, h, juce::Justification::centredLeft, true);
}

juce::Button* CvLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Windows get no minimise or maximise button from this look.
    if (buttonType != juce::DocumentWindow::closeButton)
        return nullptr;

    // The cross lies in a unit square, so its thickness is a share of the side, not pixels.
    constexpr float crossThickness = 0.35f;
    juce::Path cross;
    cross.addLineSegment (juce::Line<float> (0.0f, 0.0f, 1.0f, 1.0f), crossThickness);
    cross.addLineSegment (juce::Line<float> (1.0f, 0.0f, 0.0f, 1.0f), crossThickness);

    // The caller takes ownership.
    return new CvLookAndFeelWindowButton ("close", colourScheme, cross);
}

//==============================================================================
juce::Rectangle<int> CvLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> position,
                                                      juce::Rectangle<int> parentArea)
{
    // Disabled tooltips get an empty window here and no painting in drawTooltip; both checks read
    // the same flag.
    if (! tooltipsEnabled)
        return { position.x, position.y, 0, 0 };

    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // drawTooltip centres the text, so this padding becomes about 7 pixels left and right and 3
    // above and below.
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // Opens towards the middle of the parent: right of centre the tip goes to the left of the
    // pointer, so at x = 500 and w = 100 it starts at 388 and ends 12 pixels before the pointer.
    // constrainedWithin then pulls in what still sticks out.
    return juce::Rectangle<int> (position.x > parentArea.getCentreX() ? position.x - (w + 12) : position.x + 24,
                                 position.y > parentArea.getCentreY() ? position.y - (h + 6) : position.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void CvLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    if (! tooltipsEnabled)
        return;

    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));

#if ! JUCE_MAC
    // macOS tooltip windows draw an outline of their own.
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
#endif

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> ((float) width, (float) height));
}
