#pragma once

#include "framework/editor/CvCredits.h"
#include "framework/lookandfeel/CvLoadSaveButtonLookFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CvCreditsWindow;

// The maker's logo in the editor's text colour. An invisible button over it
// opens and closes the about box.
class CvLogo : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int logoWidth = 170;
    static constexpr int logoHeight = 30;

    explicit CvLogo (CvCredits::Layout creditsLayout = CvCredits::Layout::full, const juce::String& productName = {});
    ~CvLogo() override;

    // The skin's text colour; the artwork takes it at once.
    void setLogoColour (juce::Colour colour);
    juce::Colour getLogoColour() const noexcept { return logoColour; }

    void resized() override;
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

    juce::TextButton& getAboutButton() noexcept { return *aboutButton; }
    CvCreditsWindow& getCreditsWindow() noexcept { return *creditsWindow; }

private:
    void recolourLogo();

    CvLoadSaveButtonLookFeel buttonLook;
    juce::Colour logoColour { 0xff000000 };
    juce::Colour previousLogoColour { 0xff000000 };
    std::unique_ptr<CvCreditsWindow> creditsWindow;
    std::unique_ptr<juce::TextButton> aboutButton;
    std::unique_ptr<juce::Drawable> logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvLogo)
};
