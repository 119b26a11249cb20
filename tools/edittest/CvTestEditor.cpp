#include "tools/edittest/CvTestEditor.h"

#include "framework/editor/CvLockSelector.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/processor/CvBaseOptions.h"
#include "modulation/ModulationManager.h"
#include "tools/edittest/CvTestEditorProcessor.h"

CvTestEditor::CvTestEditor (CvTestEditorProcessor& processor)
    : CvPluginEditor (processor)
{
    initLockSelectorGroups();
    presetBar = std::make_unique<CvPresetMenu> (&processor, this);
    // The tick looks at the lock light, as the products' do.
    presetBar->stopTimer();

    gainKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    widthBar.setSliderStyle (juce::Slider::LinearBar);
    hiddenKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);

    for (auto* slider : { (juce::Slider*) &gainKnob, (juce::Slider*) &widthBar, (juce::Slider*) &hiddenKnob })
    {
        slider->setRange (0.0, 1.0);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }

    gainKnob.setTooltip ("Gain: how loud the test signal leaves.");
    enableButton.setButtonText ("Enable");
    modeBox.addListener (this);
    gainText.setEditable (false, true, false);
    title.setFont (juce::Font (18.0f));

    for (auto* component : std::initializer_list<juce::Component*> {
             &gainKnob, &modeBox, &enableButton, &widthBar, &hiddenKnob, &gainText, &title, presetBar.get(), &logo })
        addAndMakeVisible (component);

    initialiseControls();
    applyColourScheme (true);
    setSize (baseWidth, baseHeight);
    finishConstruction();
}

CvTestEditor::~CvTestEditor()
{
    modeBox.removeListener (this);
}

void CvTestEditor::paint (juce::Graphics& g)
{
    g.fillAll (getColourScheme()->getBackgroundColour());
}

void CvTestEditor::resized()
{
    title.setBounds (10, 5, 120, 24);
    gainKnob.setBounds (20, 40, 64, 64);
    modeBox.setBounds (120, 40, 150, 24);
    enableButton.setBounds (120, 80, 96, 24);
    widthBar.setBounds (20, 130, 200, 20);
    hiddenKnob.setBounds (300, 40, 48, 48);
    gainText.setBounds (300, 100, 80, 24);
    presetBar->setBounds (presetBarX, presetBarY, presetBarWidth, CvPresetMenu::barHeight);
    logo.setTopLeftPosition (logoX, logoY);
    layoutModulationPanel();
}

void CvTestEditor::initLockSelectorGroups()
{
    auto* selector = getLockSelector();
    selector->addGroup ("Gain", CvTestEditorProcessor::gainIndex);
    selector->addGroup ("Mode", { CvTestEditorProcessor::modeIndex, CvTestEditorProcessor::enableIndex });
    selector->addGroup ("Shape", { CvTestEditorProcessor::enableIndex, CvTestEditorProcessor::widthIndex });
}

void CvTestEditor::attachSliders()
{
    attachSlider (&gainKnob, CvTestEditorProcessor::gainIndex);
    attachSlider (&widthBar, CvTestEditorProcessor::widthIndex);
    attachSlider (&hiddenKnob, CvTestEditorProcessor::hiddenIndex);
}

void CvTestEditor::attachParameterLabels()
{
    gainText.bindToParameter (getCvProcessor(), CvTestEditorProcessor::gainIndex);
    addParameterLabel (&gainText);
}

void CvTestEditor::registerPlainLabels()
{
    addPlainLabel (&title);
}

void CvTestEditor::attachComboBoxes()
{
    attachComboBox (&modeBox, CvTestEditorProcessor::modeIndex);
}

void CvTestEditor::attachButtons()
{
    attachButton (&enableButton, CvTestEditorProcessor::enableIndex);
}

void CvTestEditor::setupFonts()
{
    auto& look = getCvLookAndFeel();
    const auto futura = CvFonts::getFuturaTypeface();
    look.setLabelTypeface (futura, 1.0f);
    look.setComboBoxTypeface (futura, 1.1f);
    look.setTextButtonTypeface (futura, 1.4f);
    look.setPopupMenuTypeface (futura, 1.0f);
    look.boxedToggles = true;
    setModulationPanelTypeface (futura, 1.0f);
}

void CvTestEditor::timerCallback()
{
    refreshControls();
    presetBar->timerCallback();
    applyColourScheme (false);
    updateTooltipFlag();
    applyInterfaceScaleOption();
}

void CvTestEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (auto* cvBox = dynamic_cast<CvComboBox*> (box))
        cvBox->selectionChangedByUser();
}

void CvTestEditor::applyColourScheme (bool force)
{
    auto* option = getCvProcessor().getDarkModeOption();
    const auto dark = option != nullptr && option->value.load() != 0.0f;

    if (dark == darkSkin && ! force)
        return;

    darkSkin = dark;

    if (dark)
        setDarkPalette();
    else
        setLightPalette();

    updateControlColours();
    presetBar->setTextColour (getColourScheme()->getTextColour());
    presetBar->updateColours();
    logo.setLogoColour (getColourScheme()->getTextColour());
    applyColourSchemeToModulationPanel();
    getLockSelector()->applyColourScheme();
    repaint();
}

void CvTestEditor::setDarkPalette()
{
    setSkinColours (juce::Colour (darkBackground), juce::Colour (darkAccent), juce::Colour (darkText),
                    juce::Colour (darkSecondary));
}

void CvTestEditor::setLightPalette()
{
    setSkinColours (juce::Colour (lightBackground), juce::Colour (lightAccent), juce::Colour (lightText),
                    juce::Colour (lightSecondary));
}
