#pragma once

#include "framework/controls/CvComboBox.h"

#include <memory>

// A choice box with two arrows at its right end that step through the items,
// wrapping at both ends.
class CvComboBoxLR : public CvComboBox, public juce::Button::Listener
{
public:
    explicit CvComboBoxLR (const juce::String& name);
    ~CvComboBoxLR() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    void setArrowColour (juce::Colour colour);
    juce::Colour getArrowColour() const noexcept { return arrowColour; }
    juce::DrawableButton& getLeftArrow() noexcept { return *leftArrow; }
    juce::DrawableButton& getRightArrow() noexcept { return *rightArrow; }

private:
    std::unique_ptr<juce::DrawableButton> leftArrow;
    std::unique_ptr<juce::DrawableButton> rightArrow;
    std::unique_ptr<juce::Drawable> leftDrawing;
    std::unique_ptr<juce::Drawable> rightDrawing;
    juce::Colour arrowColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvComboBoxLR)
};
