/*
 * Builds the about panel once, in its constructor, for one of two fixed layouts. The layout
 * decides which optional part exists: the picture in the full one, the product label in the
 * compact one, the other staying null. Paint tests the picture for null, while resized relies on
 * the layout to know that the product label is there. The pixel positions are written for the
 * sizes set at the end of the constructor.
 */
#include "framework/editor/CvCredits.h"

#include "framework/editor/CvArtwork.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/processor/CvPluginVersion.h"

namespace
{
    // The credits name the team, never a person.
    const char* const authorsText = "by\nThe Corvane team";
    const char* const thanksText = "Thanks:\nEveryone who tried the early builds, the JUCE community, "
                                   "the makers of the open typefaces we letter with";
    const char* const compactThanksText = "Thanks: everyone who tried the early builds";
    const char* const contactText = "Corvane audio software\nhello@corvane.example.com\n"
                                    "Made by the Corvane team, free under the GPL 3";

    const float labelFontHeight = 15.0f;
    const float productFontHeight = 60.0f;

    // Ends at x = 37 + 243 = 280, exactly where the full layout's authors label begins.
    const juce::Rectangle<float> pictureArea { 37.0f, 51.0f, 243.0f, 173.0f };
} // namespace

CvCredits::CvCredits (Layout layoutToUse, const juce::String& productName)
    : layout (layoutToUse)
{
    const bool full = layout == Layout::full;

    versionLabel = makeLabel (cvPluginVersion);
    authorsLabel = makeLabel (authorsText);
    thanksLabel = makeLabel (full ? thanksText : compactThanksText);
    contactLabel = makeLabel (contactText);

    // productName is used in the compact layout only; the full one ignores it.
    if (! full)
        productLabel = makeLabel (productName);

    const auto typeface = full ? CvFonts::getFuturaTypeface() : CvFonts::getEticaTypeface();

    for (auto* label : { versionLabel.get(), authorsLabel.get(), thanksLabel.get(), contactLabel.get() })
        label->setFont (typeface.withHeight (labelFontHeight));

    if (productLabel != nullptr)
        productLabel->setFont (typeface.withHeight (productFontHeight));

    if (full)
        picture = CvArtwork::createCreditsPicture();

    // Has to stay last: setSize calls resized at once, and that dereferences the labels made
    // above.
    setSize (full ? fullWidth : compactWidth, full ? fullHeight : compactHeight);
}

CvCredits::~CvCredits() = default;

// The caller must keep the returned pointer: the panel shows the label as a child but does not own
// it.
std::unique_ptr<juce::Label> CvCredits::makeLabel (const juce::String& text)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false, false, false);
    // The window stands outside the editor, so the labels name their colours
    // rather than inherit JUCE's default scheme.
    label->setColour (juce::Label::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (*label);
    return label;
}

void CvCredits::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);

    // Scaled to fit the area with its proportions kept, then centred in it.
    if (picture != nullptr)
        picture->drawWithin (g, pictureArea, juce::RectanglePlacement::centred, 1.0f);
}

void CvCredits::resized()
{
    const int w = getWidth();

    if (layout == Layout::full)
    {
        versionLabel->setBounds (336, 64, 96, 24);
        // At the full width of 500 this is 212, so the label ends at 492, just short of the edge.
        authorsLabel->setBounds (280, 144, juce::roundToInt (w * 0.424), 72);
        thanksLabel->setBounds (0, 240, w, 88);
        contactLabel->setBounds (0, 328, w, 72);
        // The lines below must not run for the full layout, where productLabel is null.
        return;
    }

    versionLabel->setBounds (0, 0, 168, 24);
    productLabel->setBounds (0, 40, w, 72);
    thanksLabel->setBounds (0, 120, w, 24);
    authorsLabel->setBounds (0, 128, juce::roundToInt (w * 0.42), 72);
    // At the compact width of 400 this is 272, which from x = 128 reaches the right edge exactly.
    contactLabel->setBounds (128, 144, juce::roundToInt (w * 0.68), 56);
}
