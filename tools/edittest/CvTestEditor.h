#pragma once

#include "framework/controls/CvButton.h"
#include "framework/controls/CvComboBoxLR.h"
#include "framework/controls/CvLabeledSlider.h"
#include "framework/controls/CvParameterLabel.h"
#include "framework/controls/CvSlider.h"
#include "framework/editor/CvLogo.h"
#include "framework/editor/CvPluginEditor.h"
#include "framework/editor/CvPresetMenu.h"

#include <memory>

class CvTestEditorProcessor;

// A product editor in miniature on CvPluginEditor, built in the order every
// product editor follows, with one control of each bound kind, a dark and a
// light skin and the timer a product runs.
class CvTestEditor : public CvPluginEditor, public juce::ComboBox::Listener
{
public:
    static constexpr int baseWidth = 400;
    static constexpr int baseHeight = 240;

    static constexpr juce::uint32 darkBackground = 0xff191919;
    static constexpr juce::uint32 darkAccent = 0xffff3f80;
    static constexpr juce::uint32 darkText = 0xfffefefe;
    static constexpr juce::uint32 darkSecondary = 0xff858585;
    static constexpr juce::uint32 lightBackground = 0xffffffff;
    static constexpr juce::uint32 lightAccent = 0xffffc0cb;
    static constexpr juce::uint32 lightText = 0xff000000;
    static constexpr juce::uint32 lightSecondary = 0xff808080;

    explicit CvTestEditor (CvTestEditorProcessor& processor);
    ~CvTestEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void initLockSelectorGroups() override;
    void attachSliders() override;
    void attachParameterLabels() override;
    void registerPlainLabels() override;
    void attachComboBoxes() override;
    void attachButtons() override;
    void setupFonts() override;
    void timerCallback() override;
    void comboBoxChanged (juce::ComboBox* box) override;

    // Writes the skin the "DarkMode" option names into the scheme when it
    // changed (or always when forced) and has every colour user re-read it.
    void applyColourScheme (bool force);
    bool isDarkSkin() const noexcept { return darkSkin; }
    // Product 2's way: a refused scale is not written to the options file.
    void setStoresRefusedInterfaceScale (bool store) noexcept { storeRefusedInterfaceScale = store; }

    CvLabeledSlider gainKnob { "Gain" };
    CvComboBoxLR modeBox { "Mode" };
    CvButton enableButton { "Enable" };
    CvSlider widthBar { "Width" };
    CvSlider hiddenKnob { "Hidden" };
    CvParameterLabel gainText { "Gain Text", {} };
    juce::Label title { "Title", "Edittest" };
    // Made once the lock groups are in, as the preset bar needs them.
    std::unique_ptr<CvPresetMenu> presetBar;
    CvLogo logo;

    static constexpr int presetBarX = 140;
    static constexpr int presetBarY = 2;
    static constexpr int presetBarWidth = 250;
    static constexpr int logoX = 10;
    static constexpr int logoY = 160;

private:
    void setDarkPalette();
    void setLightPalette();

    bool darkSkin = false;
};
