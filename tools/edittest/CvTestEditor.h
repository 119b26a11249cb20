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

// A product editor in miniature on CvPluginEditor, described by a face as
// every product editor is, with one control of each bound kind, a dark and a
// light skin and the tick a product runs. Its controls are members of its
// own, which the face takes rather than makes.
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

    void registerPlainLabels() override;
    void comboBoxChanged (juce::ComboBox* box) override;

    // Product 2's way: a refused scale is not written to the options file.
    void setStoresRefusedInterfaceScale (bool store) noexcept { storeRefusedInterfaceScale = store; }

    CvLabeledSlider gainKnob { "Gain" };
    CvComboBoxLR modeBox { "Mode" };
    CvButton enableButton { "Enable" };
    CvSlider widthBar { "Width" };
    CvSlider hiddenKnob { "Hidden" };
    CvParameterLabel gainText { "Gain Text", {} };
    juce::Label title { "Title", "Edittest" };
    // Made by the face once the lock groups are in, as the preset bar needs them.
    std::unique_ptr<CvPresetMenu> presetBar;
    CvLogo logo;

    static constexpr int presetBarX = 140;
    static constexpr int presetBarY = 2;
    static constexpr int presetBarWidth = 250;
    static constexpr int logoX = 10;
    static constexpr int logoY = 160;

protected:
    std::unique_ptr<juce::Component> createFaceComponent (size_t row) override;
    juce::Component* keepFaceComponent (size_t row, std::unique_ptr<juce::Component> component) override;
};
