#pragma once

#include "framework/lookandfeel/CvLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CvColourScheme;
class CvOption;
class CvOptionButton;
class CvOptionComboBox;
class CvPluginProcessor;

// The panel in which the user changes the global options: a toggle row for
// each on/off option and a list row for each list option. A change is
// written to the options file at once. The processor owns it; editors only
// show it (in the preset bar's options pop-up).
class CvOptionsMenu : public juce::Component, public juce::ComboBox::Listener, public juce::Button::Listener
{
public:
    static constexpr int initialWidth = 200;
    static constexpr int initialHeight = 100;
    static constexpr int rowX = 13;
    static constexpr int rowTop = 60;
    static constexpr int rowWidth = 123;
    static constexpr int rowHeight = 16;
    static constexpr int heightBelowRows = 20;

    explicit CvOptionsMenu (CvPluginProcessor& processor);
    ~CvOptionsMenu() override;

    void addOptionRow (CvOption* option);
    // Toggle rows first, then list rows, one under the other; the menu's
    // height follows.
    void layoutRows();
    // Toggle rows re-read their option from the options file (another
    // instance may have written it); list rows show their option's value.
    void refreshFromOptions();
    void applyColourScheme();
    void refreshColours() { applyColourScheme(); }
    void setInterfaceScale (float scale);

    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Array<CvOption*>& getRowOptions() const noexcept { return rowOptions; }
    const juce::OwnedArray<CvOptionButton>& getToggleRows() const noexcept { return toggleRows; }
    const juce::OwnedArray<CvOptionComboBox>& getComboRows() const noexcept { return comboRows; }
    juce::Label& getLabel() noexcept { return *label; }
    CvLookAndFeel& getCvLookAndFeel() noexcept { return lookAndFeel; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

private:
    CvPluginProcessor& processor;
    std::unique_ptr<juce::Label> label;
    juce::OwnedArray<CvOptionButton> toggleRows;
    juce::OwnedArray<CvOptionComboBox> comboRows;
    juce::Array<CvOption*> rowOptions;
    CvLookAndFeel lookAndFeel;
    CvColourScheme* colourScheme = nullptr;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvOptionsMenu)
};
