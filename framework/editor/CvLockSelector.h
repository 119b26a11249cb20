#pragma once

#include "framework/controls/CvButton.h"
#include "framework/lookandfeel/CvFlatToggleLookFeel.h"
#include "framework/lookandfeel/CvLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CvColourScheme;
class CvPluginProcessor;

// One toggle of the lock selector: a named group of parameter indices.
class CvLockSelectorButton : public CvButton
{
public:
    CvLockSelectorButton (const juce::String& groupName, CvPluginProcessor* processor,
                          const juce::Array<int>& parameterIndices);

    CvPluginProcessor* const processor;
    const juce::Array<int> parameterIndices;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvLockSelectorButton)
};

// The panel of parameter groups that the preset bar's lock button shows. A
// toggle locks or unlocks every parameter of its group at once; a locked
// parameter keeps its value when a state or a preset is loaded and on reset
// and randomise. The locks live in the parameters, so the panel only shows
// them and refreshes its toggles from them, while it is placed in a window
// (the preset bar's popup): closed, it has nothing to show.
class CvLockSelector : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    // Product 1's panel grows with its groups; product 2's keeps its size.
    enum class Layout
    {
        growing,
        fixedSize
    };

    static constexpr int panelWidth = 120;
    static constexpr int initialHeight = 140;
    static constexpr int labelWidth = 112;
    static constexpr int labelHeight = 48;
    static constexpr int toggleX = 4;
    static constexpr int toggleTop = 60;
    static constexpr int toggleStep = 15;
    static constexpr int toggleWidth = 112;
    static constexpr int toggleHeight = 16;
    static constexpr int heightBelowToggles = 70;
    static constexpr int refreshMilliseconds = 200;

    explicit CvLockSelector (CvPluginProcessor* processor);
    ~CvLockSelector() override;

    // Call before the first group is added.
    void setLayout (Layout newLayout) noexcept { layout = newLayout; }

    void addGroup (const juce::String& name, int parameterIndex);
    void addGroup (const juce::String& name, const juce::Array<int>& parameterIndices);

    // Background, toggles and heading take the scheme's colours.
    void applyColourScheme();

    void buttonClicked (juce::Button* button) override;
    // Shows on every toggle whether a parameter of its group is locked.
    void timerCallback() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumGroups() const noexcept { return toggles.size(); }
    CvLockSelectorButton* getToggle (int index) const noexcept { return toggles[index]; }
    juce::Label& getLabel() noexcept { return *label; }
    CvFlatToggleLookFeel& getToggleLookAndFeel() noexcept { return toggleLookAndFeel; }
    CvLookAndFeel& getCvLookAndFeel() noexcept { return lookAndFeel; }
    CvColourScheme* getColourScheme() const noexcept { return colourScheme; }
    void setBackgroundColour (juce::Colour colour);
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

private:
    void layoutToggles();

    CvPluginProcessor* processor;
    CvFlatToggleLookFeel toggleLookAndFeel;
    CvColourScheme* colourScheme;
    CvLookAndFeel lookAndFeel;
    juce::Colour backgroundColour { 0x00000000 };
    juce::OwnedArray<CvLockSelectorButton> toggles;
    std::unique_ptr<juce::Label> label;
    Layout layout = Layout::growing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvLockSelector)
};
