/*
 * Shows one toggle per group of parameters and keeps the toggles in step with the locks, which
 * live in the processor. A click writes the toggle's state to every valid parameter of its group;
 * in the other direction a timer reads the locks back, so changes made elsewhere show up too. The
 * timer runs only while the panel has a parent. Groups are added after construction, and each
 * addition lays out the toggles again, making the panel taller in the growing layout.
 */
#include "framework/editor/CvLockSelector.h"

#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/processor/CvPluginProcessor.h"

namespace
{
    constexpr float headingFontHeight = 10.0f;
    constexpr float headingFontMultiplier = 1.2f;
    constexpr int toggleFontSize = 14;

    // Product 2's panel: its toggles start further in, and move once it is resized.
    constexpr int fixedToggleX = 13;
    constexpr int fixedToggleWidth = 123;
    constexpr int fixedResizedToggleTop = 48;
    constexpr int fixedResizedToggleWidth = 79;
}

CvLockSelectorButton::CvLockSelectorButton (const juce::String& groupName, CvPluginProcessor* lockedProcessor,
                                            const juce::Array<int>& indices)
    : CvButton (groupName),
      processor (lockedProcessor),
      parameterIndices (indices)
{
    setButtonText (groupName);
}

//==============================================================================
CvLockSelector::CvLockSelector (CvPluginProcessor* owner)
    : processor (owner),
      toggleLookAndFeel (juce::Colour (0xffdd0b0b), juce::Colour (0xffd3d3d3)),
      colourScheme (owner != nullptr ? owner->getColourScheme() : nullptr)
{
    toggleLookAndFeel.setFont (CvFonts::getFuturaTypeface(), toggleFontSize);
    lookAndFeel.setLabelTypeface (CvFonts::getFuturaTypeface(), headingFontMultiplier);
    lookAndFeel.setColourScheme (colourScheme);
    setLookAndFeel (&lookAndFeel);

    label = std::make_unique<juce::Label> ("new label", "Lock the following parameter groups on preset change:");
    label->setFont (juce::Font (headingFontHeight));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (*label);

    // Calls resized(), which places the label, so the label has to exist by now.
    setSize (panelWidth, initialHeight);
}

CvLockSelector::~CvLockSelector()
{
    stopTimer();

    // The toggles use a look-and-feel that belongs to this panel, so they are detached from it
    // before they go and while it still exists.
    for (auto* toggle : toggles)
        toggle->setLookAndFeel (nullptr);

    toggles.clear();
    label.reset();
    setLookAndFeel (nullptr);
}

void CvLockSelector::addGroup (const juce::String& name, int parameterIndex)
{
    addGroup (name, juce::Array<int> { parameterIndex });
}

void CvLockSelector::addGroup (const juce::String& name, const juce::Array<int>& parameterIndices)
{
    auto* toggle = toggles.add (new CvLockSelectorButton (name, processor, parameterIndices));
    toggle->setLookAndFeel (&toggleLookAndFeel);
    toggle->addListener (this);
    // Needed even though resized() also places toggles: in the fixed layout adding a group does
    // not change the size, so nothing else would give the new toggle its bounds.
    layoutToggles();

    // With three groups the height is three toggle steps plus the space below them.
    if (layout == Layout::growing)
        setSize (panelWidth, toggleStep * toggles.size() + heightBelowToggles);

    addAndMakeVisible (toggle);
}

void CvLockSelector::applyColourScheme()
{
    // A panel built without a processor has no scheme and keeps the colours it has.
    if (colourScheme == nullptr)
        return;

    setBackgroundColour (colourScheme->getBackgroundColour());
    toggleLookAndFeel.applyColourScheme (*colourScheme);
    label->setColour (juce::Label::textColourId, colourScheme->getTextColour());
    repaint();
}

void CvLockSelector::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

void CvLockSelector::buttonClicked (juce::Button* button)
{
    auto* toggle = dynamic_cast<CvLockSelectorButton*> (button);

    if (toggle == nullptr || processor == nullptr)
        return;

    const auto numParameters = (int) processor->getCvParameters().size();

    // An index that names no parameter, such as -1 or one past the end, is skipped, and the rest
    // of the group is still set.
    for (auto index : toggle->parameterIndices)
        if (juce::isPositiveAndBelow (index, numParameters))
            processor->setParameterLocked (index, toggle->getToggleState());
}

// A group shows as ticked when at least one of its parameters is locked. With parameters 3 and 7
// and only 7 locked it is ticked, and unticking it then unlocks both.
void CvLockSelector::timerCallback()
{
    if (processor == nullptr)
        return;

    const auto numParameters = (int) processor->getCvParameters().size();

    for (auto* toggle : toggles)
    {
        bool anyLocked = false;

        for (auto index : toggle->parameterIndices)
            anyLocked =
                anyLocked || (juce::isPositiveAndBelow (index, numParameters) && processor->isParameterLocked (index));

        // Sent silently, because a notification would come back through buttonClicked as if the
        // user had clicked, and would lock the whole group where only one parameter was locked.
        toggle->setToggleState (anyLocked, juce::dontSendNotification);
    }
}

void CvLockSelector::parentHierarchyChanged()
{
    // This is also called when a component further up gets a new parent. The check for a running
    // timer keeps such calls from restarting its interval.
    if (getParentComponent() == nullptr)
    {
        stopTimer();
    }
    else if (! isTimerRunning())
    {
        // Up to date as it opens, not a poll later.
        timerCallback();
        startTimer (refreshMilliseconds);
    }
}

void CvLockSelector::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void CvLockSelector::resized()
{
    label->setBounds (0, 0, labelWidth, labelHeight);

    // The fixed layout has two sets of bounds: addGroup places toggles through layoutToggles, and
    // a later resize moves them here, the third one to 48 plus two toggle steps. Adding another
    // group puts them all back to the first set.
    if (layout == Layout::fixedSize)
    {
        for (int i = 0; i < toggles.size(); ++i)
            toggles[i]->setBounds (toggleX, fixedResizedToggleTop + toggleStep * i, fixedResizedToggleWidth,
                                   toggleHeight);
        return;
    }

    layoutToggles();
}

// Places every toggle, not just the newest, by its position in the list, so the order of the
// addGroup calls is the order from top to bottom.
void CvLockSelector::layoutToggles()
{
    const auto fixed = layout == Layout::fixedSize;

    for (int i = 0; i < toggles.size(); ++i)
        toggles[i]->setBounds (fixed ? fixedToggleX : toggleX, toggleTop + toggleStep * i,
                               fixed ? fixedToggleWidth : toggleWidth, toggleHeight);
}
