#include "pendrel/PendrelAudioProcessorEditor.h"

#include "framework/controls/CvButton.h"
#include "framework/controls/CvComboBoxLR.h"
#include "framework/controls/CvLabeledSlider.h"
#include "framework/editor/CvLockSelector.h"
#include "framework/editor/CvLogo.h"
#include "framework/editor/CvPresetMenu.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvParameter.h"
#include "modulation/ModulationManager.h"
#include "modulation/PinComponent.h"
#include "pendrel/PendrelAudioProcessor.h"

namespace
{
    using Editor = PendrelAudioProcessorEditor;
    using Processor = PendrelAudioProcessor;

    enum class Kind
    {
        presetBar,
        logo,
        knob,
        label,
        title,
        toggle,
        choice
    };

    // One component of the face: what it is, the parameter it is bound to,
    // where it sits, what it says and what its tooltip explains.
    struct FacePart
    {
        Kind kind;
        const char* name;
        int parameterIndex;
        juce::Rectangle<int> bounds;
        const char* caption;
        const char* tooltip;
    };

    constexpr int noParameter = -1;
    constexpr float labelFontHeight = 15.0f;
    constexpr float titleFontHeight = 18.0f;

    // "Spread Mode" items.
    constexpr int linkedSpread = 0;
    constexpr int offsetSpread = 1;

    const char* const driveKnobTip =
        "Drive: Controls the amount of gain applied to the incoming signal. This only affects the wet (processed) "
        "signal. At 1.0x, the signal is unaffected. Below 1.0x, the signal is attenuated. As the signal gets louder, "
        "it is fed through a saturator to add a pleasant, analog-like distortion. This is especially useful in "
        "conjunction with the filter.";
    const char* const outKnobTip =
        "Out: Controls the amount of gain applied to the outgoing signal. This only affects the wet (processed) "
        "signal. This control behaves the same way as the Drive control, but it occurs *after* the filter section. "
        "This can help add some harmonics back in after the filter.";
    const char* const mixKnobTip = "Mix: Controls the mix between the dry incoming signal and the wet outgoing signal.";
    const char* const driveLabelTip = "Drive: Determines the amount of input gain. At 1.0x, the signal is unaffected. "
                                      "At greater values, it is likely to saturate.";
    const char* const outLabelTip = "Out Gain: Sets the amount of gain applied to the outgoing signal. If the signal "
                                    "exceeds the maximum headroom, it will be soft clipped here.";
    const char* const mixLabelTip =
        "Mix: Controls the mix between the dry, incoming signal and the wet, outgoing signal.";
    const char* const tempoSyncTip =
        "Tempo Sync: When active, delay times will lock into divisions of the host DAW's tempo.";
    const char* const feedbackTip = "Feedback: Controls the amount of feedback each delay line sends back to its own "
                                    "input.";
    const char* const jitterTip =
        "Jitter: Determines how much the Delay Time control is randomized. This differs from using an S+H modulator "
        "as the randomization amount and time are linked to the Delay Time knob.";
    const char* const cutoffTip = "Cutoff: Controls the cutoff frequency of the multimode filter. 12 dB/Oct.";
    const char* const spreadTip = "L/R Spread Mode. Controls the relationship of the Right delay line to the Left.\n"
                                  "Linked: Both delay lines have identical lengths.\n"
                                  "Offset: The right delay line is set relative to the left.\n"
                                  "Independent: The right delay line is set without relation to the left.";
    const char* const filterModeTip =
        "Filter Mode. Selects the active mode of the multimode filter.\n"
        "Low-Pass: Attenuates frequencies higher than the cutoff frequency.\n"
        "High-pass: Attenuates frequencies lower than the cutoff frequency.\n"
        "Band-pass: Attenuates all frequencies from the signal except for a range of frequencies centered around "
        "the cutoff frequency.";
    const char* const rezTip = "Rez: Controls the resonance of the multi-mode filter.";

    // The delay knobs' names change with the spread mode; until the first
    // layout the delay knob carries this one.
    const char* const firstDelayTip = "Main Delay Time: This sets the primary delay time.";
    const char* const linkedDelayTip = "Main Delay Time: This sets the primary delay time for all channels.";
    const char* const leftDelayTip = "Left Delay Time: This sets the delay time for the left channel.";
    const char* const rightOffsetTip = "Right Delay Offset: This sets the delay time for the right channel as a "
                                       "constant offset from the delay time for the left channel.";
    const char* const rightTimeTip = "Right Delay Time: This sets the delay time for the right channel.";

    // In the order of Editor::Part.
    const std::array<FacePart, Editor::numParts> faceParts { {
        { Kind::presetBar, "Preset Bar", noParameter, { 14, 30, 478, 32 }, "", "" },
        { Kind::logo, "Logo", noParameter, { 320, 5, 176, 36 }, "", "" },
        { Kind::knob, "Drive", Processor::driveIndex, { 240, 97, 64, 64 }, "", driveKnobTip },
        { Kind::knob, "Out", Processor::outGainIndex, { 383, 97, 64, 64 }, "", outKnobTip },
        { Kind::knob, "Mix", Processor::dryWetIndex, { 311, 97, 64, 64 }, "", mixKnobTip },
        { Kind::label, "Drive Label", noParameter, { 240, 73, 64, 24 }, "Drive", driveLabelTip },
        { Kind::label, "Out Label", noParameter, { 383, 73, 64, 24 }, "Out", outLabelTip },
        { Kind::label, "Mix Label", noParameter, { 311, 73, 64, 24 }, "Mix", mixLabelTip },
        { Kind::knob, "Delay", Processor::delayTimeIndex, { 16, 84, 80, 80 }, "", firstDelayTip },
        { Kind::label, "Delay Label", noParameter, { 48, 220, 96, 24 }, "Delay Time", "" },
        { Kind::title, "Title", noParameter, { 9, 8, 112, 24 }, "Pendrel", "" },
        { Kind::toggle, "Tempo Sync", Processor::tempoSyncIndex, { 48, 244, 96, 24 }, "Tempo Sync", tempoSyncTip },
        { Kind::knob, "Feedback", Processor::feedbackIndex, { 208, 172, 64, 64 }, "", feedbackTip },
        { Kind::label, "Feedback Label", noParameter, { 200, 236, 80, 24 }, "Feedback", feedbackTip },
        { Kind::knob, "Jitter", Processor::jitterIndex, { 280, 172, 64, 64 }, "", jitterTip },
        { Kind::label, "Jitter Label", noParameter, { 280, 236, 64, 24 }, "Jitter", jitterTip },
        { Kind::knob, "Cutoff", Processor::filterIndex, { 352, 172, 64, 64 }, "", cutoffTip },
        { Kind::label, "Cutoff Label", noParameter, { 352, 236, 64, 24 }, "Cutoff", cutoffTip },
        { Kind::choice, "Spread Mode", Processor::spreadModeIndex, { 24, 276, 150, 24 }, "", spreadTip },
        { Kind::knob, "Right", Processor::delayRightTimeIndex, { 104, 84, 80, 80 }, "", "" },
        { Kind::label, "Left Label", noParameter, { 16, 164, 80, 24 }, "Left", "" },
        { Kind::label, "Right Label", noParameter, { 104, 164, 80, 24 }, "Right", "" },
        { Kind::choice, "Filter Mode", Processor::filterModeIndex, { 352, 276, 136, 24 }, "", filterModeTip },
        { Kind::knob, "Rez", Processor::resonanceIndex, { 424, 172, 64, 64 }, "", rezTip },
        { Kind::label, "Rez Label", noParameter, { 424, 236, 64, 24 }, "Rez", rezTip },
    } };

    // The order in which the knobs are bound.
    const Editor::Part knobBindingOrder[] = { Editor::driveKnob,    Editor::outKnob,    Editor::mixKnob,
                                              Editor::delayKnob,    Editor::rightKnob,  Editor::jitterKnob,
                                              Editor::feedbackKnob, Editor::cutoffKnob, Editor::rezKnob };

    const FacePart& facePart (Editor::Part part)
    {
        return faceParts[(size_t) part];
    }

    std::unique_ptr<juce::Component> makeKnob (const FacePart& part)
    {
        auto knob = std::make_unique<CvLabeledSlider> (part.name);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setRange (0.0, 1.0);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        return knob;
    }

    std::unique_ptr<juce::Component> makeLabel (const FacePart& part, float fontHeight)
    {
        auto label = std::make_unique<juce::Label> (part.name, part.caption);
        label->setFont (juce::Font (fontHeight));
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        return label;
    }

    std::unique_ptr<juce::Component> makeChoiceBox (const FacePart& part, juce::ComboBox::Listener* listener)
    {
        auto box = std::make_unique<CvComboBoxLR> (part.name);
        box->setEditableText (false);
        box->setJustificationType (juce::Justification::centredLeft);
        box->setTextWhenNothingSelected ({});
        box->setTextWhenNoChoicesAvailable ("(no choices)");
        box->addListener (listener);
        return box;
    }

    void setTooltipIfChanged (juce::SettableTooltipClient& client, const char* tip)
    {
        if (client.getTooltip() != tip)
            client.setTooltip (tip);
    }
} // namespace

PendrelAudioProcessorEditor::PendrelAudioProcessorEditor (PendrelAudioProcessor& processor)
    : CvPluginEditor (processor)
{
    // A refused scale is put back to 100 % for this opening only.
    storeRefusedInterfaceScale = false;

    // The preset bar puts the lock panel into its pop-up as it is made.
    initLockSelectorGroups();

    for (int i = 0; i < numParts; ++i)
    {
        const auto& part = faceParts[(size_t) i];
        std::unique_ptr<juce::Component> component;

        switch (part.kind)
        {
            case Kind::presetBar:
            {
                auto bar = std::make_unique<CvPresetMenu> (&processor, this);
                bar->setSaveChecksFactoryFolder (false);
                // This editor's tick looks at the bar's lock light, and rests while nobody sees it.
                bar->stopTimer();
                component = std::move (bar);
                break;
            }
            // clang-format off
            case Kind::logo:   component = std::make_unique<CvLogo> (CvCredits::Layout::compact, "Pendrel"); break;
            case Kind::knob:   component = makeKnob (part); break;
            case Kind::label:  component = makeLabel (part, labelFontHeight); break;
            case Kind::title:  component = makeLabel (part, titleFontHeight); break;
            case Kind::choice: component = makeChoiceBox (part, this); break;
            // clang-format on
            case Kind::toggle:
            {
                auto toggle = std::make_unique<CvButton> (part.name);
                toggle->setButtonText (part.caption);
                component = std::move (toggle);
                break;
            }
        }

        if (auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (component.get()))
            tooltipClient->setTooltip (part.tooltip);

        addAndMakeVisible (*component);
        parts[(size_t) i] = std::move (component);
    }

    initialiseControls();
    applyColourScheme (true);
    setSize (faceWidth, faceHeight);
    finishConstruction();
}

PendrelAudioProcessorEditor::~PendrelAudioProcessorEditor()
{
    stopTimer();

    for (auto box : { spreadModeBox, filterModeBox })
        getChoiceBox (box).removeListener (this);

    for (auto& part : parts)
        part.reset();
}

//==============================================================================
CvLabeledSlider& PendrelAudioProcessorEditor::getKnob (Part part) const
{
    jassert (facePart (part).kind == Kind::knob);
    return static_cast<CvLabeledSlider&> (getPart (part));
}

juce::Label& PendrelAudioProcessorEditor::getLabel (Part part) const
{
    jassert (facePart (part).kind == Kind::label || facePart (part).kind == Kind::title);
    return static_cast<juce::Label&> (getPart (part));
}

CvComboBoxLR& PendrelAudioProcessorEditor::getChoiceBox (Part part) const
{
    jassert (facePart (part).kind == Kind::choice);
    return static_cast<CvComboBoxLR&> (getPart (part));
}

CvButton& PendrelAudioProcessorEditor::getTempoSyncSwitch() const
{
    return static_cast<CvButton&> (getPart (tempoSyncSwitch));
}

CvPresetMenu& PendrelAudioProcessorEditor::getPresetBar() const
{
    return static_cast<CvPresetMenu&> (getPart (presetBar));
}

CvLogo& PendrelAudioProcessorEditor::getLogo() const
{
    return static_cast<CvLogo&> (getPart (logo));
}

//==============================================================================
void PendrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getColourScheme()->getBackgroundColour());
    g.setColour (juce::Colour (headerLineColour));
    g.fillRect (headerLine);
}

void PendrelAudioProcessorEditor::resized()
{
    for (int i = 0; i < numParts; ++i)
        if (auto& component = parts[(size_t) i])
            component->setBounds (faceParts[(size_t) i].bounds);

    updateDelayTimeControls();

    if (getCvProcessor().getModulationManager() != nullptr)
        layoutModulationPanel();
}

//==============================================================================
void PendrelAudioProcessorEditor::initLockSelectorGroups()
{
    auto* selector = getLockSelector();
    selector->setLayout (CvLockSelector::Layout::fixedSize);
    selector->addGroup ("Gain", { Processor::driveIndex, Processor::outGainIndex });
    selector->addGroup ("Mix", Processor::dryWetIndex);
    selector->addGroup ("Delay Time", { Processor::delayTimeIndex, Processor::tempoSyncIndex,
                                        Processor::spreadModeIndex, Processor::delayRightTimeIndex });
}

void PendrelAudioProcessorEditor::attachSliders()
{
    for (auto part : knobBindingOrder)
        attachSlider (&getKnob (part), facePart (part).parameterIndex);
}

void PendrelAudioProcessorEditor::registerPlainLabels()
{
    // The other labels take the text colour from the look-and-feel.
    addPlainLabel (&getLabel (driveLabel));
}

void PendrelAudioProcessorEditor::attachComboBoxes()
{
    for (auto part : { spreadModeBox, filterModeBox })
        attachComboBox (&getChoiceBox (part), facePart (part).parameterIndex);
}

void PendrelAudioProcessorEditor::attachButtons()
{
    attachButton (&getTempoSyncSwitch(), facePart (tempoSyncSwitch).parameterIndex);
}

void PendrelAudioProcessorEditor::setupFonts()
{
    auto& look = getCvLookAndFeel();
    const auto etica = CvFonts::getEticaTypeface();
    look.setLabelTypeface (etica, 1.2f);
    look.setPopupMenuTypeface (etica, 1.0f);
    look.setTextButtonTypeface (etica, 1.7f);
    look.setComboBoxTypeface (etica, 1.0f);
    look.boxedToggles = true;
    setModulationPanelTypeface (etica, 1.0f);

    getKnob (cutoffKnob).setLabelFontHeight (cutoffTextHeight);
}

//==============================================================================
void PendrelAudioProcessorEditor::timerCallback()
{
    refreshControls();
    getPresetBar().timerCallback();
    updateDelayTimeControls();
    applyColourScheme (false);
    updateTooltipFlag();
    applyInterfaceScaleOption();

    const auto spreadMode = getSpreadModeItem();

    if (spreadMode != lastSpreadMode)
        updateSocketVisibility (true);

    lastSpreadMode = spreadMode;
}

void PendrelAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (auto* cvBox = dynamic_cast<CvComboBox*> (box))
        cvBox->selectionChangedByUser();
}

//==============================================================================
int PendrelAudioProcessorEditor::getSpreadModeItem() const
{
    if (auto* spread = getCvProcessor().getCvParameter (Processor::spreadModeIndex))
        return (int) spread->getScaledValue();

    return linkedSpread;
}

int PendrelAudioProcessorEditor::getShownSpreadMode() const
{
    return getCvProcessor().getTotalNumOutputChannels() > 1 ? getSpreadModeItem() : linkedSpread;
}

void PendrelAudioProcessorEditor::updateDelayTimeControls()
{
    // Runs on every tick: everything here changes a component only when it
    // differs, so an unchanged face repaints nothing.
    const bool stereo = getCvProcessor().getTotalNumOutputChannels() > 1;
    const auto mode = getShownSpreadMode();
    const bool split = mode != linkedSpread;

    auto& delay = getKnob (delayKnob);
    auto& right = getKnob (rightKnob);

    getChoiceBox (spreadModeBox).setVisible (stereo);

    if (split)
    {
        right.setBipolarDisplay (mode == offsetSpread);
        delay.setBounds (leftDelayKnobBounds);
        delay.setLabelFontHeight (splitDelayTextHeight);
        right.setLabelFontHeight (splitDelayTextHeight);
        setTooltipIfChanged (delay, leftDelayTip);
        setTooltipIfChanged (right, mode == offsetSpread ? rightOffsetTip : rightTimeTip);
    }
    else
    {
        delay.setBounds (linkedDelayKnobBounds);
        delay.setLabelFontHeight (linkedDelayTextHeight);
        setTooltipIfChanged (delay, linkedDelayTip);
    }

    for (auto part : { rightKnob, leftLabel, rightLabel })
        getPart (part).setVisible (split);
}

void PendrelAudioProcessorEditor::updateSocketVisibility (bool force)
{
    auto* manager = getCvProcessor().getModulationManager();

    if (manager == nullptr)
        return;

    auto markSocket = [] (juce::Component& control, PinComponent* pin)
    {
        if (pin != nullptr && pin->getParentComponent() == &control)
            pin->hiddenByControl = ! control.isVisible();
    };

    for (auto* slider : getSliders())
        markSocket (*slider, slider->getModulationPin());

    for (auto* button : getButtons())
        markSocket (*button, button->getModulationPin());

    manager->updateLayout (force);
}

//==============================================================================
bool PendrelAudioProcessorEditor::applyColourScheme (bool force)
{
    auto* option = getCvProcessor().getDarkModeOption();
    const bool dark = option != nullptr && option->value.load() != 0.0f;

    if (dark == rememberedSkin && ! force)
        return false;

    rememberedSkin = dark;

    if (dark)
        setDarkPalette();
    else
        setLightPalette();

    const auto text = getColourScheme()->getTextColour();
    updateControlColours();
    getPresetBar().setTextColour (text);
    getPresetBar().updateColours();
    getLogo().setLogoColour (text);
    applyColourSchemeToModulationPanel();
    repaint();
    return false;
}

void PendrelAudioProcessorEditor::setDarkPalette()
{
    setSkinColours (juce::Colour (darkBackground), juce::Colour (darkAccent), juce::Colour (darkText),
                    juce::Colour (darkSecondary));
}

void PendrelAudioProcessorEditor::setLightPalette()
{
    setSkinColours (juce::Colour (lightBackground), juce::Colour (lightAccent), juce::Colour (lightText),
                    juce::Colour (lightSecondary));
}
