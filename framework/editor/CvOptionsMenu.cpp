/*
 * Shows one row per option and keeps rows and options in step both ways. refreshFromOptions copies
 * option values into the rows without notifying, and the listener callbacks have the changed row
 * store its value through the processor. Rows come from addOptionRow, and layoutRows has to
 * follow, since adding a row neither places it nor makes the menu taller.
 */
#include "framework/editor/CvOptionsMenu.h"

#include "framework/controls/CvOptionButton.h"
#include "framework/controls/CvOptionComboBox.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/processor/CvOption.h"
#include "framework/processor/CvPluginProcessor.h"

namespace
{
    constexpr float labelFontHeight = 12.0f;
    constexpr float labelAndButtonFontMultiplier = 1.2f;
    constexpr float popupFontMultiplier = 1.4f;
    const juce::Rectangle<int> labelBounds (8, 8, 184, 40);
}

CvOptionsMenu::CvOptionsMenu (CvPluginProcessor& owner)
    : processor (owner)
{
    label = std::make_unique<juce::Label> ("new label",
                                           "The following options will persist between all instances of the plug-in.");
    label->setFont (juce::Font (labelFontHeight));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (*label);

    const auto futura = CvFonts::getFuturaTypeface();
    lookAndFeel.setLabelTypeface (futura, labelAndButtonFontMultiplier);
    lookAndFeel.setTextButtonTypeface (futura, labelAndButtonFontMultiplier);
    lookAndFeel.setPopupMenuTypeface (futura, popupFontMultiplier);
    setLookAndFeel (&lookAndFeel);

    colourScheme = processor.getColourScheme();
    lookAndFeel.setColourScheme (colourScheme);
    // No row exists yet, so this pair only sets the colours of the menu, its label and its
    // look-and-feel.
    applyColourScheme();
    refreshFromOptions();
    setSize (initialWidth, initialHeight);
}

CvOptionsMenu::~CvOptionsMenu()
{
    for (auto* row : toggleRows)
        row->removeListener (this);

    for (auto* row : comboRows)
        row->removeListener (this);

    toggleRows.clear();
    comboRows.clear();
    // lookAndFeel is a member and is destroyed before the Component base, so the component must
    // let go of it here.
    setLookAndFeel (nullptr);
}

void CvOptionsMenu::addOptionRow (CvOption* option)
{
    rowOptions.add (option);

    // The option's type picks the row: a CvComboBoxOption gets a list, and any other option
    // becomes a toggle.
    if (auto* listOption = dynamic_cast<CvComboBoxOption*> (option))
    {
        auto* row = comboRows.add (new CvOptionComboBox (listOption));
        row->setEditableText (false);
        row->fillFromOption();
        row->addListener (this);

        if (colourScheme != nullptr)
            row->setColour (juce::ComboBox::textColourId, colourScheme->getTextColour());

        addAndMakeVisible (row);
        return;
    }

    auto* row = toggleRows.add (new CvOptionButton (option));
    row->addListener (this);
    addAndMakeVisible (row);
}

void CvOptionsMenu::layoutRows()
{
    // With two toggles and one list, the toggles sit at y 60 and 76 and the list at 92. y ends at
    // 108, so the menu becomes 128 high.
    auto y = rowTop;

    for (auto* row : toggleRows)
    {
        row->setBounds (rowX, y, rowWidth, rowHeight);
        y += rowHeight;
    }

    for (auto* row : comboRows)
    {
        row->setBounds (rowX, y, rowWidth, rowHeight);
        y += rowHeight;
    }

    setSize (getWidth(), y + heightBelowRows);
}

void CvOptionsMenu::refreshFromOptions()
{
    for (auto* row : toggleRows)
    {
        processor.readOption (row->option);
        // Without notification, because a notified change would reach buttonClicked and store the
        // value that was just read.
        row->setToggleState (row->option->value.load() != 0.0f, juce::dontSendNotification);
    }

    // A list option's value is the index of the selected item, held as a float.
    for (auto* row : comboRows)
        row->setSelectedItemIndex ((int) row->option->value.load(), juce::dontSendNotification);
}

void CvOptionsMenu::applyColourScheme()
{
    if (colourScheme == nullptr)
        return;

    backgroundColour = colourScheme->getBackgroundColour();
    label->setColour (juce::Label::textColourId, colourScheme->getTextColour());
    lookAndFeel.applyColourScheme();

    for (auto* row : comboRows)
        row->setColour (juce::ComboBox::textColourId, colourScheme->getTextColour());

    repaint();
}

void CvOptionsMenu::setInterfaceScale (float scale)
{
    lookAndFeel.interfaceScale = scale;
}

void CvOptionsMenu::buttonClicked (juce::Button* button)
{
    // Rows are matched by address, so a button that is not one of the toggle rows changes nothing.
    for (auto* row : toggleRows)
        if (row == button)
            row->storeInOption (processor);
}

void CvOptionsMenu::comboBoxChanged (juce::ComboBox* box)
{
    for (auto* row : comboRows)
        if (row == box)
            row->storeInOption (processor);
}

void CvOptionsMenu::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void CvOptionsMenu::resized()
{
    label->setBounds (labelBounds);
}
