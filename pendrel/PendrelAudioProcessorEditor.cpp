/*
 * Builds the plug-in's editor from one static table of controls and keeps its delay section in
 * step with the spread mode. The table's row order matches the Part enum, so a Part value finds
 * both the row and the component made from it, and the typed getters cast on that basis. After
 * construction, the work is done by resizing and by the periodic tick: both lay out the delay
 * knobs, and the tick also refreshes the modulation sockets when the mode has changed. The parts
 * must exist before any getter runs, and the tick must stop before they are released.
 */
#include "pendrel/PendrelAudioProcessorEditor.h"

#include "framework/controls/CvButton.h"
#include "framework/controls/CvComboBoxLR.h"
#include "framework/controls/CvLabeledSlider.h"
#include "framework/editor/CvLockSelector.h"
#include "framework/editor/CvLogo.h"
#include "framework/editor/CvPresetMenu.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/processor/CvModulationSocket.h"
#include "framework/processor/CvParameter.h"
#include "pendrel/PendrelAudioProcessor.h"

namespace
{
    using Editor = PendrelAudioProcessorEditor;
    using Processor = PendrelAudioProcessor;

    using Kind = CvFace::Kind;
    constexpr int noParameter = CvFace::noParameter;

    // The values are positions in the face's list of group names: 0 is "Gain", 1 is "Mix" and 2 is
    // "Delay Time". Reorder the two together.
    enum LockGroup
    {
        gainGroup,
        mixGroup,
        delayGroup
    };

    // Rows pass their group through this, even gainGroup, whose raw value 0 would otherwise look
    // the same as the bare 0 in rows that name no group.
    constexpr auto lock = CvFace::inLockGroup;

    // "Spread Mode" items.
    constexpr int linkedSpread = 0;
    // The third mode, independent, has no constant: any value other than these two is treated as
    // split but not offset.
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
    const CvFace& pendrelFace()
    {
        // Built on the first call and shared by every editor opened afterwards, so nothing in it
        // may depend on one instance. Each row gives kind, name, parameter index, bounds as x, y,
        // width and height, text, tooltip and lock group. For example, the Feedback knob at y 172
        // is 64 high, so it ends at 236, where its caption starts. The bounds and tooltip of the
        // Delay row are only a starting point, since updateDelayTimeControls replaces them, and
        // the Right row gets its tooltip there too.
        static const CvFace face {
            // clang-format off
            {
                { Kind::presetBar, "Preset Bar", noParameter, { 14, 30, 478, 32 }, "", "", 0 },
                { Kind::logo, "Logo", noParameter, { 320, 5, 176, 36 }, "Pendrel", "", 0 },
                { Kind::knob, "Drive", Processor::driveIndex, { 240, 97, 64, 64 }, "", driveKnobTip, lock (gainGroup) },
                { Kind::knob, "Out", Processor::outGainIndex, { 383, 97, 64, 64 }, "", outKnobTip, lock (gainGroup) },
                { Kind::knob, "Mix", Processor::dryWetIndex, { 311, 97, 64, 64 }, "", mixKnobTip, lock (mixGroup) },
                { Kind::caption, "Drive Label", noParameter, { 240, 73, 64, 24 }, "Drive", driveLabelTip, 0 },
                { Kind::caption, "Out Label", noParameter, { 383, 73, 64, 24 }, "Out", outLabelTip, 0 },
                { Kind::caption, "Mix Label", noParameter, { 311, 73, 64, 24 }, "Mix", mixLabelTip, 0 },
                { Kind::knob, "Delay", Processor::delayTimeIndex, { 16, 84, 80, 80 }, "", firstDelayTip, lock (delayGroup) },
                { Kind::caption, "Delay Label", noParameter, { 48, 220, 96, 24 }, "Delay Time", "", 0 },
                { Kind::title, "Title", noParameter, { 9, 8, 112, 24 }, "Pendrel", "", 0 },
                { Kind::toggle, "Tempo Sync", Processor::tempoSyncIndex, { 48, 244, 96, 24 }, "Tempo Sync", tempoSyncTip, lock (delayGroup) },
                { Kind::knob, "Feedback", Processor::feedbackIndex, { 208, 172, 64, 64 }, "", feedbackTip, 0 },
                { Kind::caption, "Feedback Label", noParameter, { 200, 236, 80, 24 }, "Feedback", feedbackTip, 0 },
                { Kind::knob, "Jitter", Processor::jitterIndex, { 280, 172, 64, 64 }, "", jitterTip, 0 },
                { Kind::caption, "Jitter Label", noParameter, { 280, 236, 64, 24 }, "Jitter", jitterTip, 0 },
                { Kind::knob, "Cutoff", Processor::filterIndex, { 352, 172, 64, 64 }, "", cutoffTip, 0 },
                { Kind::caption, "Cutoff Label", noParameter, { 352, 236, 64, 24 }, "Cutoff", cutoffTip, 0 },
                { Kind::choice, "Spread Mode", Processor::spreadModeIndex, { 24, 276, 150, 24 }, "", spreadTip, lock (delayGroup) },
                { Kind::knob, "Right", Processor::delayRightTimeIndex, { 104, 84, 80, 80 }, "", "", lock (delayGroup) },
                { Kind::caption, "Left Label", noParameter, { 16, 164, 80, 24 }, "Left", "", 0 },
                { Kind::caption, "Right Label", noParameter, { 104, 164, 80, 24 }, "Right", "", 0 },
                { Kind::choice, "Filter Mode", Processor::filterModeIndex, { 352, 276, 136, 24 }, "", filterModeTip, 0 },
                { Kind::knob, "Rez", Processor::resonanceIndex, { 424, 172, 64, 64 }, "", rezTip, 0 },
                { Kind::caption, "Rez Label", noParameter, { 424, 236, 64, 24 }, "Rez", rezTip, 0 },
            },
            { "Gain", "Mix", "Delay Time" },
            CvLockSelector::Layout::fixedSize, CvCredits::Layout::compact,
            Editor::faceWidth, Editor::faceHeight, Editor::headerLine, Editor::headerLineColour,
            { { Editor::darkBackground, Editor::darkAccent, Editor::darkText, Editor::darkSecondary },
              { Editor::lightBackground, Editor::lightAccent, Editor::lightText, Editor::lightSecondary },
              CvFonts::getEticaTypeface, 1.2f, 1.0f, 1.7f, 1.0f, 1.0f, true },
            // clang-format on
        };
        // Catches a row added without its Part, or the reverse, in debug builds. It compares
        // counts only, so the order of rows still has to be kept by hand.
        jassert (face.controls.size() == (size_t) Editor::numParts);
        return face;
    }

    // Called only inside jassert, which can compile to nothing in release builds; the attribute
    // prevents an unused-function warning there.
    [[maybe_unused]] Kind kindOf (Editor::Part part)
    {
        return pendrelFace().controls[(size_t) part].kind;
    }

    void setTooltipIfChanged (juce::SettableTooltipClient& client, const char* tip)
    {
        if (client.getTooltip() != tip)
            client.setTooltip (tip);
    }
} // namespace

PendrelAudioProcessorEditor::PendrelAudioProcessorEditor (PendrelAudioProcessor& owner)
    : CvPluginEditor (owner, pendrelFace())
{
    // A refused scale is put back to 100 % for this opening only.
    storeRefusedInterfaceScale = false;

    // The parts have to be built first, because getPresetBar on the next line looks the bar up
    // among them. The bar's setting is then in place before the face is opened.
    buildFace (this);
    getPresetBar().setSaveChecksFactoryFolder (false);
    openFace();
}

PendrelAudioProcessorEditor::~PendrelAudioProcessorEditor()
{
    // Stopped before the parts go, since a tick arriving later would reach updateOwnControls,
    // whose getters dereference components that no longer exist.
    stopTimer();
    releaseFace();
}

//==============================================================================
CvLabeledSlider& PendrelAudioProcessorEditor::getKnob (Part part) const
{
    // The cast below is unchecked, so this assertion is what reveals a Part that isn't a knob. The
    // other getters that take a Part guard their casts in the same way.
    jassert (kindOf (part) == Kind::knob);
    return static_cast<CvLabeledSlider&> (getPart (part));
}

juce::Label& PendrelAudioProcessorEditor::getLabel (Part part) const
{
    // Captions and titles are two kinds of row but both are held as juce::Label, so either may be
    // asked for here.
    jassert (kindOf (part) == Kind::caption || kindOf (part) == Kind::title);
    return static_cast<juce::Label&> (getPart (part));
}

CvComboBoxLR& PendrelAudioProcessorEditor::getChoiceBox (Part part) const
{
    jassert (kindOf (part) == Kind::choice);
    return static_cast<CvComboBoxLR&> (getPart (part));
}

CvButton& PendrelAudioProcessorEditor::getTempoSyncSwitch() const
{
    // No kind check is needed, as the part is fixed here and not chosen by the caller.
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
void PendrelAudioProcessorEditor::resized()
{
    // The base class goes first so that the bounds for the current spread mode have the last word.
    // In linked mode the delay knob must end at 140 by 140, not at the 80 by 80 of its table row.
    CvPluginEditor::resized();
    updateDelayTimeControls();
}

void PendrelAudioProcessorEditor::registerPlainLabels()
{
    // The other labels take the text colour from the look-and-feel.
    addPlainLabel (&getLabel (driveLabel));
}

void PendrelAudioProcessorEditor::setupFonts()
{
    CvPluginEditor::setupFonts();
    // Set after the base class has done its fonts, so that this height is the one that remains for
    // the cutoff knob.
    getKnob (cutoffKnob).setLabelFontHeight (cutoffTextHeight);
}

//==============================================================================
void PendrelAudioProcessorEditor::updateOwnControls()
{
    // Must run before the socket update below, which reads each control's visibility. When the
    // mode goes from 0 to 1, the right knob is shown here first, and its socket is then unhidden
    // within the same tick.
    updateDelayTimeControls();
    const auto spreadMode = getSpreadModeItem();

    // A forced layout is asked for only on a change. As lastSpreadMode starts at 0, a face opened
    // in linked mode skips it on the first tick, while one opened in another mode gets it at once.
    if (spreadMode != lastSpreadMode)
        updateSocketVisibility (true);

    lastSpreadMode = spreadMode;
}

void PendrelAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    // The listener interface passes a plain juce::ComboBox, so the cast picks out the framework's
    // own boxes and any other box is ignored.
    if (auto* cvBox = dynamic_cast<CvComboBox*> (box))
        cvBox->selectionChangedByUser();
}

//==============================================================================
int PendrelAudioProcessorEditor::getSpreadModeItem() const
{
    // The scaled value is a floating-point item number and the cast drops its fraction, so 1.0
    // becomes 1, the offset mode. Without the parameter the face falls back to linked.
    if (auto* spread = getCvProcessor().getCvParameter (Processor::spreadModeIndex))
        return (int) spread->getScaledValue();

    return linkedSpread;
}

int PendrelAudioProcessorEditor::getShownSpreadMode() const
{
    // With a single output the stored mode is left untouched and merely not shown, so the choice
    // reappears if a second output is added.
    return getCvProcessor().getTotalNumOutputChannels() > 1 ? getSpreadModeItem() : linkedSpread;
}

// Lays out the delay section from two facts, the output count and the mode to show. The count
// decides whether the spread box is visible; the mode decides the knob's size, the tooltips and
// whether the right-hand parts appear.
void PendrelAudioProcessorEditor::updateDelayTimeControls()
{
    // Runs on every tick: everything here changes a component only when it
    // differs, so an unchanged face repaints nothing.
    const bool stereo = getCvProcessor().getTotalNumOutputChannels() > 1;
    const auto mode = getShownSpreadMode();
    // Offset and independent share one layout with two knobs, so both count as split.
    const bool split = mode != linkedSpread;

    auto& delay = getKnob (delayKnob);
    auto& right = getKnob (rightKnob);

    getChoiceBox (spreadModeBox).setVisible (stereo);

    if (split)
    {
        // In offset mode the right knob holds a difference from the left time, not a time of its
        // own, hence the bipolar display there alone. Linked mode leaves the setting as it was,
        // because the knob is then hidden.
        right.setBipolarDisplay (mode == offsetSpread);
        // The left knob spans x 16 to 96 and the right one starts at 104, leaving a gap of 8
        // between them.
        delay.setBounds (leftDelayKnobBounds);
        delay.setLabelFontHeight (splitDelayTextHeight);
        right.setLabelFontHeight (splitDelayTextHeight);
        setTooltipIfChanged (delay, leftDelayTip);
        setTooltipIfChanged (right, mode == offsetSpread ? rightOffsetTip : rightTimeTip);
    }
    else
    {
        // The large knob spans x 28 to 168 and y 72 to 212, which overlaps the right knob at x 104
        // and the side labels at y 164. Those parts therefore have to be hidden in this mode.
        delay.setBounds (linkedDelayKnobBounds);
        delay.setLabelFontHeight (linkedDelayTextHeight);
        setTooltipIfChanged (delay, linkedDelayTip);
    }

    for (auto part : { rightKnob, leftLabel, rightLabel })
        getPart (part).setVisible (split);
}

// Copies each control's visibility to its modulation socket, then has the manager lay the sockets
// out. Call it after the controls have been shown or hidden, or the sockets will follow the old
// state.
void PendrelAudioProcessorEditor::updateSocketVisibility (bool force)
{
    auto* manager = getCvProcessor().getModulationManager();

    // Without a modulation manager there is no socket layout to update, so the controls are left
    // alone.
    if (manager == nullptr)
        return;

    auto markSocket = [] (juce::Component& control, CvModulationSocket* pin)
    {
        // Not every control has a socket, and one whose component isn't a direct child of this
        // control is passed over. isVisible reports the control's own flag, not its parents', so
        // hiding the whole window does not mark the sockets as hidden.
        if (pin != nullptr && pin->getComponent().getParentComponent() == &control)
            pin->setHiddenByControl (! control.isVisible());
    };

    for (auto* slider : getSliders())
        markSocket (*slider, slider->getModulationPin());

    for (auto* button : getButtons())
        markSocket (*button, button->getModulationPin());

    // Comes last so that the layout is made with the flags set above. The caller's force is passed
    // straight on, and updateOwnControls sends true when the mode has changed.
    manager->updateLayout (force);
}
