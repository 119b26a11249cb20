#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CvButton;
class ModulationManager;

// The bar along the bottom of the modulation panel: "MODULATION" shows and
// hides the slot row, "+" adds a modulator, "MUTE ALL" silences every socket.
class ModulationHeader : public juce::Component, public juce::Button::Listener
{
public:
    explicit ModulationHeader (ModulationManager* manager);
    ~ModulationHeader() override;

    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;

    juce::Button& getShowButton() noexcept;
    juce::Button& getAddButton() noexcept;
    juce::Button& getMuteButton() noexcept;

private:
    ModulationManager* manager;
    std::unique_ptr<CvButton> showButton;
    std::unique_ptr<CvButton> addButton;
    std::unique_ptr<CvButton> muteButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationHeader)
};
