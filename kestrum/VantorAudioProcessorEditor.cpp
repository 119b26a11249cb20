#include "kestrum/VantorAudioProcessorEditor.h"

#include "framework/editor/CvLockSelector.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvParameter.h"
#include "kestrum/KestrumOptions.h"
#include "kestrum/VantorAudioProcessor.h"
#include "kestrum/VantorDSP.h"
#include "modulation/ModulationManager.h"

#include <cmath>

namespace
{
    const unsigned char artworkSvg[] = {
#include "resources/artwork/kestrum/KestrumArtwork.svg.inc"
    };

    std::unique_ptr<juce::Drawable> createArtwork()
    {
        if (auto svg = juce::parseXML (
                juce::String::fromUTF8 (reinterpret_cast<const char*> (artworkSvg), (int) sizeof (artworkSvg))))
            return juce::Drawable::createFromSVG (*svg);

        return std::make_unique<juce::DrawableComposite>();
    }

    // What the user reads on hovering a control; a knob and its caption say the same.
    const char* const tipGain =
        "Gain: Sets the level of the output signal. At 0.0 dB, no gain is applied. This can be used to add "
        "\"makeup\" gain in order to boost the final signal after compression is applied. Please be careful "
        "with this control if you do not have the output limiter turned on (in the options menu).";

    const char* const tipMix =
        "Mix: Controls the balance between the wet, processed output and the dry, unprocessed input. Reduce "
        "the Mix amount to create parallel compression. ";

    const char* const tipThreshold =
        "Threshold: Sets the decibel level at which compression or expansion will activate.";

    const char* const tipExpand =
        "Expand: When active, the dynamics processor becomes a downward expander. Downward expansion mode "
        "reverses the procession behavior, so amplitudes over the Threshold are unaffected but amplitudes "
        "below will be further reduced, somewhat like a noise gate. ";

    const char* const tipAudition =
        "Audition: When active, this mode will send the filtered sidechain directly to the "
        "plugin\342\200\231s output, allowing you to hear exactly what is being analyzed. It is useful to "
        "listen to how the filter is working, especially if you're using a sidechain input. ";

    const char* const tipRatio =
        "Ratio: Sets how much gain reduction will be applied when the amplitude crosses the Threshold. "
        "Higher values mean more reduction. In Expand mode, this sets how much amplification occurs when the "
        "amplitude crosses the Threshold.";

    const char* const tipAttack =
        "Attack: This determines how quickly the gain reduction curve will reach its target after the "
        "analysis signal exceeds the Threshold.";

    const char* const tipRelease =
        "Release: This determines how quickly the gain reduction curve will go back to zero after the "
        "analysis signal drops below the Threshold.";

    const char* const tipLookahead =
        "Lookahead: This adds a delay to the output signal so that analysis will occur slightly ahead of "
        "where it is applied. You can adjust the lookahead value to improve transient response. Higher "
        "lookahead values improve the plug-in\342\200\231s reaction to sudden transients. However, this will "
        "add latency to the plug-in. Keep this at 0 ms if using Kestrum for real-time processing.";

    const char* const tipKnee = "Knee: This determines how sharp the gain reduction curve starts to kick in. ";

    const char* const tipFilter =
        "Analysis Filter: Controls the cutoff of the sidechain filter, allowing the analyzer to focus on a "
        "specific frequency range. Values below 12 o'clock apply low-pass filtering, while values over 12 "
        "o'clock apply high-pass filtering.";

    const char* const tipAnalysisMode =
        "Analysis Mode: Selects Kestrum\342\200\231s active analysis target. This will show up in blue on "
        "the analysis visualizer. Each mode permits creative mixing strategies. For instance, analyzing on "
        "Brightness will cause the amplitude to duck when the signal becomes brighter.\nAmplitude: This is "
        "the most traditional dynamics mode. The loudness of the signal is used here.\nQuietness: "
        "Anti-amplitude. The quieter a signal is, the \342\200\234louder\342\200\235 it will be to the "
        "analyzer. Silence will appear as full loudness.\nBrightness: This measures the signal\342\200\231s "
        "frequency response. A signal with more energy in higher frequencies will appear "
        "\342\200\234louder\342\200\235 to the analyzer.\nDarkness: Anti-brightness. A signal with more "
        "energy in lower frequencies will appear \342\200\234louder\342\200\235 to the analyzer. Silence "
        "will appear as full loudness.\nNoisiness: This also measures the signal\342\200\231s frequency "
        "response. A signal with rapidly changing frequencies will appear \342\200\234louder\342\200\235 to "
        "the analyzer.\nTonalness: Anti-noisiness. A signal with stable frequencies will appear "
        "\342\200\234louder\342\200\235 to the analyzer.";

    const char* const tipEnvStyle =
        "Envelope Style: This further tweaks how the attack and release curves move, changing the sound of "
        "the compressor. ";

    const char* const tipAuto =
        "Auto-Threshold: When active, this mode tries to keep the threshold value in between the average "
        "amplitude over the last few seconds. Also when active, the threshold knob \"nudges\" the calculated "
        "value up or down.";

    const char* const tipAGC =
        "Automatic Gain Compensation: This applies a fixed amount of gain that is determined by Threshold, "
        "Ratio, and Analysis Mode settings. It is always positive. ";

    const char* const tipColor = "Color: Determines the intensity of the selected last-stage Color effect.";

    const char* const tipPeak =
        "RMS/Peak: Changes the analysis mode between RMS (Root Mean Square) and Peak on all meters in the "
        "plugin. This will change how the compressor responds. Root Mean Square is a bit slower and "
        "smoother, while Peak is very rapid.";

    const char* const tipInput =
        "Input Selector: This allows you to select an external sidechain as the compressor analysis source. "
        "Use the Audition Button to hear what is being analyzed. ";

    const char* const tipColorMode = "Color Mode: Changes the function of the Color knob.";

    const char* const tipBypass = "Bypass: Quickly bypass Kestrum without changing latency or producing pops.";

    juce::String fromUtf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    constexpr float captionHeight = 15.0f;

    // The "Sidechain" item is there only with a sidechain bus.
    constexpr int sidechainItemId = CvSidechainComboBox::sidechainItemId;
} // namespace

//==============================================================================
VantorAudioProcessorEditor::VantorAudioProcessorEditor (VantorAudioProcessor& processor)
    : CvPluginEditor (processor),
      kestrum (processor)
{
    // The preset bar shows the lock selector as it is when the bar is made.
    initLockSelectorGroups();
    buildFace();
    artwork = createArtwork();

    initialiseControls();
    applyColourScheme (true);
    inputSelector->setColourScheme (getColourScheme());
    setSize (faceWidth, faceHeight);

    // The zoom choice shows only while the mouse is over the display or its
    // meters, wherever the mouse is on the face.
    addMouseListener (this, true);
    finishConstruction();
}

VantorAudioProcessorEditor::~VantorAudioProcessorEditor()
{
    stopTimer();
    stopDisplays();
    removeMouseListener (this);

    for (auto* box : { (juce::ComboBox*) analysisModeBox.get(), (juce::ComboBox*) envelopeStyleBox.get(),
                       (juce::ComboBox*) inputSelector.get(), (juce::ComboBox*) colorModeBox.get(),
                       (juce::ComboBox*) visualizerModeBox.get() })
        box->removeListener (this);

    // In the order they were made.
    inputMeter.reset();
    outputMeter.reset();
    presetBar.reset();
    logo.reset();
    gainKnob.reset();
    mixKnob.reset();
    mixLabel.reset();
    thresholdKnob.reset();
    thresholdLabel.reset();
    expandSwitch.reset();
    auditionSwitch.reset();
    ratioKnob.reset();
    ratioLabel.reset();
    attackKnob.reset();
    attackLabel.reset();
    releaseKnob.reset();
    releaseLabel.reset();
    lookaheadKnob.reset();
    lookaheadLabel.reset();
    kneeKnob.reset();
    kneeLabel.reset();
    filterKnob.reset();
    filterLabel.reset();
    analysisModeBox.reset();
    visualiser.reset();
    envelopeStyleBox.reset();
    autoSwitch.reset();
    agcSwitch.reset();
    gainLabel.reset();
    colorKnob.reset();
    colorLabel.reset();
    peakSwitch.reset();
    inputSelector.reset();
    colorModeBox.reset();
    bypassSwitch.reset();
    visualizerModeBox.reset();
    artwork.reset();
}

void VantorAudioProcessorEditor::stopDisplays()
{
    // Each waits for a step in progress; afterwards no thread but this one
    // touches the face, and the meters the visualiser reads are still there.
    if (visualiser != nullptr)
        visualiser->stopTimer();

    for (auto* meter : { inputMeter.get(), outputMeter.get() })
        if (meter != nullptr)
            meter->stopTimer();
}

void VantorAudioProcessorEditor::shownOnScreenChanged (bool shown)
{
    // The visualiser's clock steps the meters too.
    if (! shown)
        stopDisplays();
    else if (visualiser != nullptr)
        visualiser->startTimer (VisualizerVantor2D::tickMilliseconds);
}

void VantorAudioProcessorEditor::buildFace()
{
    auto* scheme = getColourScheme();
    const auto& readings = kestrum.getEngine()->getReadings();

    auto knob = [this] (const char* name, const char* tip)
    {
        auto slider = std::make_unique<CvLabeledSlider> (name);
        slider->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider->setRange (0.0, 1.0, 0.0);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setTooltip (fromUtf8 (tip));
        addAndMakeVisible (*slider);
        return slider;
    };

    auto caption = [this] (const char* text, const char* tip)
    {
        auto label = std::make_unique<juce::Label> (text, text);
        label->setFont (juce::Font (captionHeight, juce::Font::plain).withTypefaceStyle ("Regular"));
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        label->setTooltip (fromUtf8 (tip));
        addAndMakeVisible (*label);
        return label;
    };

    auto toggle = [this] (const char* name, const char* text, const char* tip)
    {
        auto button = std::make_unique<CvButton> (name);
        button->setButtonText (text);
        button->setTooltip (fromUtf8 (tip));
        addAndMakeVisible (*button);
        return button;
    };

    auto choices = [this] (auto box, const char* tip)
    {
        box->setEditableText (false);
        box->setJustificationType (juce::Justification::centredLeft);
        box->setTextWhenNothingSelected ({});
        box->setTextWhenNoChoicesAvailable ("(no choices)");
        box->addListener (this);

        if (tip != nullptr)
            box->setTooltip (fromUtf8 (tip));

        addAndMakeVisible (*box);
        return box;
    };

    inputMeter = std::make_unique<KestrumMeter> (scheme, readings, KestrumEngineReadings::inputLeft,
                                                 KestrumEngineReadings::inputRight);
    addAndMakeVisible (*inputMeter);
    outputMeter = std::make_unique<KestrumMeter> (scheme, readings, KestrumEngineReadings::outputLeft,
                                                  KestrumEngineReadings::outputRight);
    addAndMakeVisible (*outputMeter);

    presetBar = std::make_unique<CvPresetMenu> (&kestrum, this);
    // This editor's tick looks at the bar's lock light: a timer of its own would only add wake-ups.
    presetBar->stopTimer();
    addAndMakeVisible (*presetBar);
    logo = std::make_unique<CvLogo>();
    addAndMakeVisible (*logo);

    gainKnob = knob ("Gain", tipGain);
    mixKnob = knob ("Mix", tipMix);
    mixLabel = caption ("Mix", tipMix);
    thresholdKnob = knob ("Threshold", tipThreshold);
    thresholdLabel = caption ("Threshold", tipThreshold);
    expandSwitch = toggle ("Expand", "Expand", tipExpand);
    auditionSwitch = toggle ("Audition", "Audition", tipAudition);
    ratioKnob = knob ("Ratio", tipRatio);
    ratioLabel = caption ("Ratio", tipRatio);
    attackKnob = knob ("Attack", tipAttack);
    attackLabel = caption ("Attack", tipAttack);
    releaseKnob = knob ("Release", tipRelease);
    releaseLabel = caption ("Release", tipRelease);
    lookaheadKnob = knob ("Lookahead", tipLookahead);
    lookaheadLabel = caption ("Lookahead", tipLookahead);
    kneeKnob = knob ("Knee", tipKnee);
    kneeLabel = caption ("Knee", tipKnee);
    filterKnob = knob ("Filter", tipFilter);
    filterLabel = caption ("Filter", tipFilter);
    analysisModeBox = choices (std::make_unique<CvComboBoxLR> ("Analysis Mode"), tipAnalysisMode);

    visualiser = std::make_unique<VisualizerVantor2D> (scheme, readings, inputMeter.get(), outputMeter.get());
    addAndMakeVisible (*visualiser);

    envelopeStyleBox = choices (std::make_unique<CvComboBoxLR> ("Env. Style"), tipEnvStyle);
    autoSwitch = toggle ("Auto", "Auto", tipAuto);
    agcSwitch = toggle ("AGC", "AGC", tipAGC);
    gainLabel = caption ("Gain", tipGain);
    colorKnob = knob ("Color", tipColor);
    colorLabel = caption ("Color", tipColor);
    peakSwitch = toggle ("Peak", "Peak", tipPeak);
    inputSelector = choices (std::make_unique<CvSidechainComboBox> ("Sidechain"), tipInput);
    colorModeBox = choices (std::make_unique<CvComboBoxLR> ("Color Mode"), tipColorMode);
    bypassSwitch = toggle ("Bypass", "Bypass", tipBypass);
    visualizerModeBox = choices (std::make_unique<CvComboBoxLR> ("Visualizer Mode"), nullptr);
}

//==============================================================================
void VantorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getColourScheme()->getBackgroundColour());

    g.setColour (juce::Colour (headerLineColour));
    g.fillRect (-1, 38, 753, 1);

    if (artwork != nullptr)
        artwork->drawWithin (g, artworkBounds.toRectangle().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void VantorAudioProcessorEditor::resized()
{
    const std::pair<juce::Component*, Bounds> placements[] = {
        { inputMeter.get(), inputMeterBounds },
        { outputMeter.get(), outputMeterBounds },
        { presetBar.get(), presetBarBounds },
        { logo.get(), logoBounds },
        { gainKnob.get(), gainKnobBounds },
        { mixKnob.get(), mixKnobBounds },
        { mixLabel.get(), mixLabelBounds },
        { thresholdKnob.get(), thresholdKnobBounds },
        { thresholdLabel.get(), thresholdLabelBounds },
        { expandSwitch.get(), expandSwitchBounds },
        { auditionSwitch.get(), auditionSwitchBounds },
        { ratioKnob.get(), ratioKnobBounds },
        { ratioLabel.get(), ratioLabelBounds },
        { attackKnob.get(), attackKnobBounds },
        { attackLabel.get(), attackLabelBounds },
        { releaseKnob.get(), releaseKnobBounds },
        { releaseLabel.get(), releaseLabelBounds },
        { lookaheadKnob.get(), lookaheadKnobBounds },
        { lookaheadLabel.get(), lookaheadLabelBounds },
        { kneeKnob.get(), kneeKnobBounds },
        { kneeLabel.get(), kneeLabelBounds },
        { filterKnob.get(), filterKnobBounds },
        { filterLabel.get(), filterLabelBounds },
        { analysisModeBox.get(), analysisModeBoxBounds },
        { visualiser.get(), visualiserBounds },
        { envelopeStyleBox.get(), envelopeStyleBoxBounds },
        { autoSwitch.get(), autoSwitchBounds },
        { agcSwitch.get(), agcSwitchBounds },
        { gainLabel.get(), gainLabelBounds },
        { colorKnob.get(), colorKnobBounds },
        { colorLabel.get(), colorLabelBounds },
        { peakSwitch.get(), peakSwitchBounds },
        { inputSelector.get(), inputSelectorBounds },
        { colorModeBox.get(), colorModeBoxBounds },
        { bypassSwitch.get(), bypassSwitchBounds },
        { visualizerModeBox.get(), visualizerModeBoxBounds },
    };

    for (const auto& [component, bounds] : placements)
        if (component != nullptr)
            component->setBounds (bounds.toRectangle());

    layoutModulationPanel();
}

void VantorAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto overDisplay = visualiserBounds.toRectangle().contains (position)
                             || inputMeterBounds.toRectangle().contains (position)
                             || outputMeterBounds.toRectangle().contains (position);

    visualiser->setMouseOver (overDisplay);
    visualizerModeBox->setVisible (overDisplay);
}

void VantorAudioProcessorEditor::mouseExit (const juce::MouseEvent& e)
{
    // Leaving the editor altogether from over the display would otherwise
    // leave the read-outs up until the mouse came back.
    if (! getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
    {
        visualiser->setMouseOver (false);
        visualizerModeBox->setVisible (false);
    }
}

//==============================================================================
void VantorAudioProcessorEditor::initLockSelectorGroups()
{
    auto* selector = getLockSelector();
    selector->addGroup ("Gain", VantorAudioProcessor::outGainIndex);
    selector->addGroup ("Mix", VantorAudioProcessor::dryWetIndex);
    selector->addGroup ("Threshold", VantorAudioProcessor::thresholdIndex);
    selector->addGroup ("Ratio", VantorAudioProcessor::ratioIndex);
    selector->addGroup ("Lookahead", VantorAudioProcessor::lookaheadIndex);
    selector->addGroup ("Analysis Mode", { VantorAudioProcessor::analysisModeIndex, VantorAudioProcessor::peakIndex });
    selector->addGroup ("Env. Style", VantorAudioProcessor::envelopeStyleIndex);
    selector->addGroup ("Env. Speed", { VantorAudioProcessor::attackIndex, VantorAudioProcessor::releaseIndex });
}

void VantorAudioProcessorEditor::attachSliders()
{
    attachSlider (gainKnob.get(), VantorAudioProcessor::outGainIndex);
    attachSlider (mixKnob.get(), VantorAudioProcessor::dryWetIndex);
    attachSlider (thresholdKnob.get(), VantorAudioProcessor::thresholdIndex);
    attachSlider (ratioKnob.get(), VantorAudioProcessor::ratioIndex);
    attachSlider (attackKnob.get(), VantorAudioProcessor::attackIndex);
    attachSlider (releaseKnob.get(), VantorAudioProcessor::releaseIndex);
    attachSlider (lookaheadKnob.get(), VantorAudioProcessor::lookaheadIndex);
    attachSlider (kneeKnob.get(), VantorAudioProcessor::kneeIndex);
    attachSlider (colorKnob.get(), VantorAudioProcessor::colourIndex);
    attachSlider (filterKnob.get(), VantorAudioProcessor::filterIndex);
}

void VantorAudioProcessorEditor::attachComboBoxes()
{
    attachComboBox (analysisModeBox.get(), VantorAudioProcessor::analysisModeIndex);
    attachComboBox (envelopeStyleBox.get(), VantorAudioProcessor::envelopeStyleIndex);
    attachComboBox (inputSelector.get(), VantorAudioProcessor::sidechainIndex);
    attachComboBox (colorModeBox.get(), VantorAudioProcessor::colourModeIndex);
    attachComboBox (visualizerModeBox.get(), VantorAudioProcessor::visualizerModeIndex);
}

void VantorAudioProcessorEditor::attachButtons()
{
    attachButton (expandSwitch.get(), VantorAudioProcessor::expandIndex);
    attachButton (auditionSwitch.get(), VantorAudioProcessor::auditionIndex);
    attachButton (agcSwitch.get(), VantorAudioProcessor::agcIndex);
    attachButton (autoSwitch.get(), VantorAudioProcessor::autoThresholdIndex);
    attachButton (peakSwitch.get(), VantorAudioProcessor::peakIndex);
    attachButton (bypassSwitch.get(), VantorAudioProcessor::bypassIndex);
}

void VantorAudioProcessorEditor::setupFonts()
{
    auto& look = getCvLookAndFeel();
    const auto futura = CvFonts::getFuturaTypeface();
    look.setLabelTypeface (futura, 1.0f);
    look.setPopupMenuTypeface (futura, 1.0f);
    look.setTextButtonTypeface (futura, 1.4f);
    look.setComboBoxTypeface (futura, 1.1f);
    look.boxedToggles = true;
    setModulationPanelTypeface (futura, 1.0f);

    // Their middle positions are neutral.
    gainKnob->setBipolarDisplay();
    filterKnob->setBipolarDisplay();
}

//==============================================================================
void VantorAudioProcessorEditor::timerCallback()
{
    refreshControls();
    updateInputDisplays();
    updateMakeupReadout();
    presetBar->timerCallback();
    applyColourScheme (false);
    updateTooltipFlag();
    applyInterfaceScaleOption();
    updatePeakButtonText();
    updateVisualiser();
}

void VantorAudioProcessorEditor::updateInputDisplays()
{
    inputSelector->setItemEnabled (sidechainItemId, kestrum.getBusCount (true) >= 2);

    const auto state = kestrum.getInputMeterState();
    inputMeter->setStereo (state.mainIsMultiChannel);
    outputMeter->setStereo (state.outputIsMultiChannel);
    inputSelector->setChannelCounts (state.mainChannels, state.sidechainChannels);

    const auto published = juce::jmin ((int) state.rmsLevels.size(), state.mainChannels + state.sidechainChannels);

    for (int i = 0; i < published; ++i)
        inputSelector->setMeterLevel (i, state.rmsLevels[(size_t) i]);
}

double VantorAudioProcessorEditor::makeupReadoutDb (double makeupGain)
{
    // Through log10, as the reading has always been worked out: a gain of 4
    // reads 11.99999999998 dB, so "AGC 11dB".
    return juce::jmax (CvDecibels::floorDb, CvDecibels::dbPerDecade * std::log10 (makeupGain));
}

juce::String VantorAudioProcessorEditor::makeupCaption (double makeupGain)
{
    const auto db = makeupReadoutDb (makeupGain);
    return "AGC " + (db >= 10.0 ? juce::String ((int) db) : juce::String (db, 1)) + "dB";
}

void VantorAudioProcessorEditor::updateMakeupReadout()
{
    // Shown whether AGC is on or not: what switching it on would add.
    const auto gain = (double) kestrum.getEngine()->getReadings().getRawMakeupGain();
    const auto db = makeupReadoutDb (gain);

    if (db == lastMakeupReadout)
        return;

    lastMakeupReadout = db;
    agcSwitch->setButtonText (makeupCaption (gain));
}

float VantorAudioProcessorEditor::zoomForVisualizerMode (int item) noexcept
{
    switch (item)
    {
        case 1:
            return 2.0f;
        case 2:
            return 3.3333333f;
        case 3:
            return 5.0f;
        default:
            return 1.0f;
    }
}

void VantorAudioProcessorEditor::updateVisualiser()
{
    const auto idle =
        juce::Time::currentTimeMillis() - kestrum.getLastProcessTime() > VisualizerVantor2D::idleMilliseconds;
    visualiser->setIdle (idle);

    auto* displayOption = kestrum.getEnableDisplayOption();
    visualiser->setDisplayEnabled (displayOption == nullptr || displayOption->value.load() != 0.0f);

    const auto zoom =
        zoomForVisualizerMode ((int) getParameter (VantorAudioProcessor::visualizerModeIndex)->getScaledValue());
    visualiser->setZoom (zoom);
    visualiser->setAutoThreshold (getParameter (VantorAudioProcessor::autoThresholdIndex)->getScaledValue() != 0.0f);

    auto* threshold = getParameter (VantorAudioProcessor::thresholdIndex);
    VisualizerVantor2D::DisplayParameters display;
    display.threshold = threshold->getValue();
    display.modulatedThreshold = threshold->getModulatedValue();
    display.ratio = getParameter (VantorAudioProcessor::ratioIndex)->getScaledValue();
    display.kneeDb = getParameter (VantorAudioProcessor::kneeIndex)->getScaledValue();
    display.expand = expandSwitch->getToggleState();
    display.audition = auditionSwitch->getToggleState();
    visualiser->setDisplayParameters (display);

    inputMeter->setZoom (zoom);
    outputMeter->setZoom (zoom);
}

void VantorAudioProcessorEditor::updatePeakButtonText()
{
    peakSwitch->setButtonText (peakSwitch->getToggleState() ? "Peak" : "RMS");
}

//==============================================================================
void VantorAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    CvPluginEditor::buttonClicked (button);
    updatePeakButtonText();
}

void VantorAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (auto* cvBox = dynamic_cast<CvComboBox*> (box))
        cvBox->selectionChangedByUser();

    if (box == inputSelector.get())
        inputSelector->updateVisibleMeters();
}

//==============================================================================
bool VantorAudioProcessorEditor::applyColourScheme (bool force)
{
    auto* option = getCvProcessor().getDarkModeOption();
    const auto dark = option != nullptr && option->value.load() != 0.0f;

    if (dark == darkSkin && ! force)
        return false;

    darkSkin = dark;

    if (dark)
        setDarkPalette();
    else
        setLightPalette();

    const auto text = getColourScheme()->getTextColour();
    updateControlColours();
    presetBar->setTextColour (text);
    presetBar->updateColours();
    logo->setLogoColour (text);
    applyColourSchemeToModulationPanel();
    visualiser->repaint();
    repaint();
    return false;
}

void VantorAudioProcessorEditor::setDarkPalette()
{
    if (artwork != nullptr)
        artwork->replaceColour (juce::Colours::black, juce::Colours::white);

    setSkinColours (juce::Colour (0xff191919), juce::Colour (0xff00bfff), juce::Colour (0xfffefefe),
                    juce::Colour (0xff858585));
}

void VantorAudioProcessorEditor::setLightPalette()
{
    if (artwork != nullptr)
        artwork->replaceColour (juce::Colours::white, juce::Colours::black);

    setSkinColours (juce::Colour (0xffffffff), juce::Colour (0xff00bfff), juce::Colour (0xff000000),
                    juce::Colour (0xff808080));
}
