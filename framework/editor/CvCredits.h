#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The about panel: the version, the people behind the plug-in and how to
// reach them. Product 1 shows the full panel with its picture; product 2 a
// smaller one that names the product in large type instead.
class CvCredits : public juce::Component
{
public:
    enum class Layout
    {
        full,
        compact
    };

    static constexpr int fullWidth = 500;
    static constexpr int fullHeight = 400;
    static constexpr int compactWidth = 400;
    static constexpr int compactHeight = 200;

    explicit CvCredits (Layout layout = Layout::full, const juce::String& productName = {});
    ~CvCredits() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    Layout getLayout() const noexcept { return layout; }
    juce::Label& getVersionLabel() noexcept { return *versionLabel; }
    juce::Label& getAuthorsLabel() noexcept { return *authorsLabel; }
    juce::Label& getThanksLabel() noexcept { return *thanksLabel; }
    juce::Label& getContactLabel() noexcept { return *contactLabel; }
    // Only in the compact layout.
    juce::Label* getProductLabel() noexcept { return productLabel.get(); }

private:
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text);

    const Layout layout;
    std::unique_ptr<juce::Label> versionLabel;
    std::unique_ptr<juce::Label> authorsLabel;
    std::unique_ptr<juce::Label> thanksLabel;
    std::unique_ptr<juce::Label> contactLabel;
    std::unique_ptr<juce::Label> productLabel;
    std::unique_ptr<juce::Drawable> picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvCredits)
};
