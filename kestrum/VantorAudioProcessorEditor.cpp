/*
 * Builds the Kestrum window from one table of rows and keeps its displays in step with the
 * processor. The table supplies the layout handed to the base editor, and the same row number
 * later picks how a component is made and which editor member owns it. Once the face is up, the
 * update methods poll the processor's atomics, the engine's readings and the parameters, and push
 * the results into the meters, the visualiser and the button texts. The visualiser holds plain
 * pointers to the two meters and runs on its own clock, so the displays have to be stopped before
 * the face is released.
 */
#include "kestrum/VantorAudioProcessorEditor.h"

#include "framework/editor/CvLockSelector.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvParameter.h"
#include "kestrum/KestrumOptions.h"
#include "kestrum/VantorAudioProcessor.h"
#include "kestrum/VantorDSP.h"

#include <cmath>

namespace
{
    // The included resource supplies the initialiser list. Its length is taken with sizeof below,
    // so the data needs no closing zero.
    const unsigned char artworkSvg[] = {
#include "resources/artwork/kestrum/KestrumArtwork.svg.inc"
    };

    // Parses the embedded SVG into a drawable the editor owns. XML that parses but has no svg root
    // makes createFromSVG return null, which is why paint and skinApplied test the pointer.
    std::unique_ptr<juce::Drawable> createArtwork()
    {
        if (auto svg = juce::parseXML (
                juce::String::fromUTF8 (reinterpret_cast<const char*> (artworkSvg), (int) sizeof (artworkSvg))))
            return juce::Drawable::createFromSVG (*svg);

        // Reached when the bytes don't parse as XML. The empty composite draws nothing, so the
        // editor still opens, only without its artwork.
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

    // The octal escapes here and in some other tips are UTF-8 bytes outside ASCII, so the text
    // must be decoded as UTF-8 when it becomes a juce::String. An octal escape ends after three
    // digits, so the letter that follows is not swallowed.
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

    // The "Sidechain" item is there only with a sidechain bus.
    constexpr int sidechainItemId = CvSidechainComboBox::sidechainItemId;

    using Editor = VantorAudioProcessorEditor;
    using P = VantorAudioProcessor;
    using Kind = CvFace::Kind;
    // For rows not tied to a parameter: the meters, visualiser, captions, preset bar and logo.
    constexpr int none = CvFace::noParameter;

    // Groups of controls that are locked together. The order must match the list of group names in
    // kestrumFace, where gainGroup, 0, goes with "Gain" and envelopeSpeedGroup, 7, with "Env.
    // Speed"; a new group needs an entry at the same position in both.
    enum LockGroup
    {
        gainGroup,
        mixGroup,
        thresholdGroup,
        ratioGroup,
        lookaheadGroup,
        // Shared by the Analysis Mode box and the Peak switch, so one lock covers both.
        analysisGroup,
        envelopeStyleGroup,
        // Shared by the Attack and Release knobs, which have no locks of their own.
        envelopeSpeedGroup
    };

    // Rows outside any group carry a plain 0, and gainGroup is 0 as well. Locked rows therefore go
    // through this function instead of giving the bare enumerator, which for Gain would look the
    // same as no group.
    constexpr auto lock = CvFace::inLockGroup;

    // The way from an editor to its engine's readings, used by the makers of the meters and the
    // visualiser. The engine pointer is dereferenced unchecked, so the processor must have its
    // engine before an editor is built.
    const KestrumEngineReadings& readingsOf (Editor& editor)
    {
        // The downcast holds because the editor's constructor accepts only a VantorAudioProcessor
        // and passes that same object to the base class.
        return static_cast<VantorAudioProcessor&> (editor.getCvProcessor()).getEngine()->getReadings();
    }

    // One component of the face: the control, the member that keeps it and,
    // for Kestrum's own components, how it is made.
    struct FacePart
    {
        // Copied into the CvFace by kestrumFace; the two function pointers stay behind in the
        // table and are looked up by row.
        CvFace::Control control;
        // Takes over ownership of the new component for the editor member named in the row, and
        // returns a plain pointer to it.
        juce::Component* (*keep) (Editor&, std::unique_ptr<juce::Component>);
        // Null for the rows whose component the base editor makes; see createFaceComponent.
        std::unique_ptr<juce::Component> (*make) (Editor&);
    };

    // Picks the keep function for one editor member at compile time. Members of different
    // component types thus fit the single function pointer type in FacePart.
    template <auto member>
    constexpr auto in = &CvFaceMember<member>::keep;

    std::unique_ptr<juce::Component> makeInputMeter (Editor& e)
    {
        return std::make_unique<KestrumMeter> (e.getColourScheme(), readingsOf (e), KestrumEngineReadings::inputLeft,
                                               KestrumEngineReadings::inputRight);
    }

    std::unique_ptr<juce::Component> makeOutputMeter (Editor& e)
    {
        return std::make_unique<KestrumMeter> (e.getColourScheme(), readingsOf (e), KestrumEngineReadings::outputLeft,
                                               KestrumEngineReadings::outputRight);
    }

    // Passes on the meters by plain pointer, so both must already be in their editor members.
    // Their rows come first in faceParts for this reason; with the visualiser's row above them it
    // would be given null pointers.
    std::unique_ptr<juce::Component> makeVisualiser (Editor& e)
    {
        return std::make_unique<VisualizerVantor2D> (e.getColourScheme(), readingsOf (e), e.inputMeter.get(),
                                                     e.outputMeter.get());
    }

    std::unique_ptr<juce::Component> makeInputSelector (Editor&)
    {
        return std::make_unique<CvSidechainComboBox> ("Sidechain");
    }

    // In the order the components are made (and deleted).
    const std::vector<FacePart>& faceParts()
    {
        // clang-format off
        static const std::vector<FacePart> parts {
            { { Kind::display, "Input Meter", none, Editor::inputMeterBounds.toRectangle(), "", nullptr, 0 }, in<&Editor::inputMeter>, makeInputMeter },
            { { Kind::display, "Output Meter", none, Editor::outputMeterBounds.toRectangle(), "", nullptr, 0 }, in<&Editor::outputMeter>, makeOutputMeter },
            { { Kind::presetBar, "Preset Bar", none, Editor::presetBarBounds.toRectangle(), "", nullptr, 0 }, in<&Editor::presetBar>, nullptr },
            { { Kind::logo, "Logo", none, Editor::logoBounds.toRectangle(), "", nullptr, 0 }, in<&Editor::logo>, nullptr },
            { { Kind::knob, "Gain", P::outGainIndex, Editor::gainKnobBounds.toRectangle(), "", tipGain, lock (gainGroup) }, in<&Editor::gainKnob>, nullptr },
            { { Kind::knob, "Mix", P::dryWetIndex, Editor::mixKnobBounds.toRectangle(), "", tipMix, lock (mixGroup) }, in<&Editor::mixKnob>, nullptr },
            { { Kind::caption, "Mix", none, Editor::mixLabelBounds.toRectangle(), "Mix", tipMix, 0 }, in<&Editor::mixLabel>, nullptr },
            { { Kind::knob, "Threshold", P::thresholdIndex, Editor::thresholdKnobBounds.toRectangle(), "", tipThreshold, lock (thresholdGroup) }, in<&Editor::thresholdKnob>, nullptr },
            { { Kind::caption, "Threshold", none, Editor::thresholdLabelBounds.toRectangle(), "Threshold", tipThreshold, 0 }, in<&Editor::thresholdLabel>, nullptr },
            { { Kind::toggle, "Expand", P::expandIndex, Editor::expandSwitchBounds.toRectangle(), "Expand", tipExpand, 0 }, in<&Editor::expandSwitch>, nullptr },
            { { Kind::toggle, "Audition", P::auditionIndex, Editor::auditionSwitchBounds.toRectangle(), "Audition", tipAudition, 0 }, in<&Editor::auditionSwitch>, nullptr },
            { { Kind::knob, "Ratio", P::ratioIndex, Editor::ratioKnobBounds.toRectangle(), "", tipRatio, lock (ratioGroup) }, in<&Editor::ratioKnob>, nullptr },
            { { Kind::caption, "Ratio", none, Editor::ratioLabelBounds.toRectangle(), "Ratio", tipRatio, 0 }, in<&Editor::ratioLabel>, nullptr },
            { { Kind::knob, "Attack", P::attackIndex, Editor::attackKnobBounds.toRectangle(), "", tipAttack, lock (envelopeSpeedGroup) }, in<&Editor::attackKnob>, nullptr },
            { { Kind::caption, "Attack", none, Editor::attackLabelBounds.toRectangle(), "Attack", tipAttack, 0 }, in<&Editor::attackLabel>, nullptr },
            { { Kind::knob, "Release", P::releaseIndex, Editor::releaseKnobBounds.toRectangle(), "", tipRelease, lock (envelopeSpeedGroup) }, in<&Editor::releaseKnob>, nullptr },
            { { Kind::caption, "Release", none, Editor::releaseLabelBounds.toRectangle(), "Release", tipRelease, 0 }, in<&Editor::releaseLabel>, nullptr },
            { { Kind::knob, "Lookahead", P::lookaheadIndex, Editor::lookaheadKnobBounds.toRectangle(), "", tipLookahead, lock (lookaheadGroup) }, in<&Editor::lookaheadKnob>, nullptr },
            { { Kind::caption, "Lookahead", none, Editor::lookaheadLabelBounds.toRectangle(), "Lookahead", tipLookahead, 0 }, in<&Editor::lookaheadLabel>, nullptr },
            { { Kind::knob, "Knee", P::kneeIndex, Editor::kneeKnobBounds.toRectangle(), "", tipKnee, 0 }, in<&Editor::kneeKnob>, nullptr },
            { { Kind::caption, "Knee", none, Editor::kneeLabelBounds.toRectangle(), "Knee", tipKnee, 0 }, in<&Editor::kneeLabel>, nullptr },
            { { Kind::knob, "Filter", P::filterIndex, Editor::filterKnobBounds.toRectangle(), "", tipFilter, 0 }, in<&Editor::filterKnob>, nullptr },
            { { Kind::caption, "Filter", none, Editor::filterLabelBounds.toRectangle(), "Filter", tipFilter, 0 }, in<&Editor::filterLabel>, nullptr },
            { { Kind::choice, "Analysis Mode", P::analysisModeIndex, Editor::analysisModeBoxBounds.toRectangle(), "", tipAnalysisMode, lock (analysisGroup) }, in<&Editor::analysisModeBox>, nullptr },
            { { Kind::display, "Visualiser", none, Editor::visualiserBounds.toRectangle(), "", nullptr, 0 }, in<&Editor::visualiser>, makeVisualiser },
            { { Kind::choice, "Env. Style", P::envelopeStyleIndex, Editor::envelopeStyleBoxBounds.toRectangle(), "", tipEnvStyle, lock (envelopeStyleGroup) }, in<&Editor::envelopeStyleBox>, nullptr },
            { { Kind::toggle, "Auto", P::autoThresholdIndex, Editor::autoSwitchBounds.toRectangle(), "Auto", tipAuto, 0 }, in<&Editor::autoSwitch>, nullptr },
            { { Kind::toggle, "AGC", P::agcIndex, Editor::agcSwitchBounds.toRectangle(), "AGC", tipAGC, 0 }, in<&Editor::agcSwitch>, nullptr },
            { { Kind::caption, "Gain", none, Editor::gainLabelBounds.toRectangle(), "Gain", tipGain, 0 }, in<&Editor::gainLabel>, nullptr },
            { { Kind::knob, "Color", P::colourIndex, Editor::colorKnobBounds.toRectangle(), "", tipColor, 0 }, in<&Editor::colorKnob>, nullptr },
            { { Kind::caption, "Color", none, Editor::colorLabelBounds.toRectangle(), "Color", tipColor, 0 }, in<&Editor::colorLabel>, nullptr },
            { { Kind::toggle, "Peak", P::peakIndex, Editor::peakSwitchBounds.toRectangle(), "Peak", tipPeak, lock (analysisGroup) }, in<&Editor::peakSwitch>, nullptr },
            { { Kind::choice, "Sidechain", P::sidechainIndex, Editor::inputSelectorBounds.toRectangle(), "", tipInput, 0 }, in<&Editor::inputSelector>, makeInputSelector },
            { { Kind::choice, "Color Mode", P::colourModeIndex, Editor::colorModeBoxBounds.toRectangle(), "", tipColorMode, 0 }, in<&Editor::colorModeBox>, nullptr },
            { { Kind::toggle, "Bypass", P::bypassIndex, Editor::bypassSwitchBounds.toRectangle(), "Bypass", tipBypass, 0 }, in<&Editor::bypassSwitch>, nullptr },
            { { Kind::choice, "Visualizer Mode", P::visualizerModeIndex, Editor::visualizerModeBoxBounds.toRectangle(), "", nullptr, 0 }, in<&Editor::visualizerModeBox>, nullptr },
        };
        // clang-format on
        return parts;
    }

    // Describes the whole face for the base editor. The controls are appended in the order of
    // faceParts, so a row number means the same in both lists; sorting or filtering either one
    // alone would pair controls with the wrong members.
    const CvFace& kestrumFace()
    {
        // Built once on first use and kept until the program ends, so every open editor shares it
        // and the reference handed to the base constructor stays valid.
        static const CvFace face = []
        {
            // clang-format off
            CvFace f {
                {},
                { "Gain", "Mix", "Threshold", "Ratio", "Lookahead", "Analysis Mode", "Env. Style", "Env. Speed" },
                CvLockSelector::Layout::growing, CvCredits::Layout::full,
                Editor::faceWidth, Editor::faceHeight, { -1, 38, 753, 1 }, Editor::headerLineColour,
                { { 0xff191919, 0xff00bfff, 0xfffefefe, 0xff858585 },
                  { 0xffffffff, 0xff00bfff, 0xff000000, 0xff808080 },
                  CvFonts::getFuturaTypeface, 1.0f, 1.1f, 1.4f, 1.0f, 1.0f, true },
            };
            // clang-format on

            for (const auto& part : faceParts())
                f.controls.push_back (part.control);

            return f;
        }();
        return face;
    }
} // namespace

//==============================================================================
VantorAudioProcessorEditor::VantorAudioProcessorEditor (VantorAudioProcessor& owner)
    : CvPluginEditor (owner, kestrumFace()),
      kestrum (owner)
{
    // Called from this constructor's body, not left to the base constructor, because the overrides
    // of createFaceComponent and keepFaceComponent take effect only once the base part is
    // complete. The face members are filled from here on, and the lines below use inputSelector
    // without a check.
    buildFace (this);
    artwork = createArtwork();
    inputSelector->setColourScheme (getColourScheme());

    // The zoom choice shows only while the mouse is over the display or its
    // meters, wherever the mouse is on the face.
    addMouseListener (this, true);
    // Comes last, when the artwork, the selector's colours and the mouse listener are all in
    // place.
    openFace();
}

// Everything that could still call into the face is stopped or detached first, and only then are
// the components released.
VantorAudioProcessorEditor::~VantorAudioProcessorEditor()
{
    stopTimer();
    stopDisplays();
    // mouseMove and mouseExit use the visualiser and the zoom box without null checks, so no mouse
    // event may reach them once releaseFace has run.
    removeMouseListener (this);
    releaseFace();
    artwork.reset();
}

// Makes the component for one row of faceParts. The row is used as an index unchecked, so it has
// to be below the table's size.
std::unique_ptr<juce::Component> VantorAudioProcessorEditor::createFaceComponent (size_t row)
{
    if (auto make = faceParts()[row].make)
        return make (*this);

    // Knobs, captions, switches, the plain choice boxes, the preset bar and the logo have no maker
    // in the table and come from the base class.
    return CvPluginEditor::createFaceComponent (row);
}

juce::Component* VantorAudioProcessorEditor::keepFaceComponent (size_t row, std::unique_ptr<juce::Component> component)
{
    return faceParts()[row].keep (*this, std::move (component));
}

// Halts the display timers, both when the editor leaves the screen and when it is destroyed. The
// null checks let it run with only part of the face present.
void VantorAudioProcessorEditor::stopDisplays()
{
    // Each waits for a step in progress; afterwards no thread but this one
    // touches the face, and the meters the visualiser reads are still there.
    if (visualiser != nullptr)
        visualiser->stopTimer();

    // The meters come second because the visualiser's clock steps them as well; stopped the other
    // way round, a tick could still step a meter that was already halted.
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

//==============================================================================
void VantorAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The base paints the face first, so that the artwork lies on top of it. The centred placement
    // below scales the drawing to fit its bounds and keeps its proportions.
    CvPluginEditor::paint (g);

    if (artwork != nullptr)
        artwork->drawWithin (g, artworkBounds.toRectangle().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

// Also receives moves over child components, since the editor listens to itself with nested
// children included.
void VantorAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    // The event's own coordinates belong to whichever component is under the mouse, so they are
    // converted to the editor's before being compared with the face bounds.
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto overDisplay = visualiserBounds.toRectangle().contains (position)
                             || inputMeterBounds.toRectangle().contains (position)
                             || outputMeterBounds.toRectangle().contains (position);

    visualiser->setMouseOver (overDisplay);
    visualizerModeBox->setVisible (overDisplay);
}

// An exit is also reported when the mouse passes from one child to another inside the editor.
// Those are ignored here, and the next mouseMove decides whether the pointer is still over the
// display.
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
void VantorAudioProcessorEditor::setupFonts()
{
    // The base does its own set-up before the two knobs below are switched to a display that reads
    // from the middle.
    CvPluginEditor::setupFonts();

    // Their middle positions are neutral.
    gainKnob->setBipolarDisplay();
    filterKnob->setBipolarDisplay();
}

//==============================================================================
void VantorAudioProcessorEditor::updateOwnControls()
{
    // The four steps fetch what they need afresh from the processor, the parameters or the
    // buttons, and none depends on the result of another.
    updateInputDisplays();
    updateMakeupReadout();
    updatePeakButtonText();
    updateVisualiser();
}

void VantorAudioProcessorEditor::updateInputDisplays()
{
    // Checked on each update and not just once, so the item follows the number of input buses if
    // that changes while the editor is open. Two means a main and a sidechain bus.
    inputSelector->setItemEnabled (sidechainItemId, kestrum.getBusCount (true) >= 2);

    // One snapshot serves all the calls below. Its fields may come from two neighbouring blocks,
    // so the channel counts need not match the levels exactly.
    const auto state = kestrum.getInputMeterState();
    inputMeter->setStereo (state.mainIsMultiChannel);
    outputMeter->setStereo (state.outputIsMultiChannel);
    inputSelector->setChannelCounts (state.mainChannels, state.sidechainChannels);

    // Levels lie packed, main channels first. With 1 main and 2 sidechain channels, entries 0 to 2
    // are passed on; a total of 6 would be cut to 4, the size of the array, so the loop can't read
    // past its end.
    const auto published = juce::jmin ((int) state.rmsLevels.size(), state.mainChannels + state.sidechainChannels);

    for (int i = 0; i < published; ++i)
        inputSelector->setMeterLevel (i, state.rmsLevels[(size_t) i]);
}

// Turns a linear gain into the decibels shown on the AGC switch. A gain of 0 gives minus infinity
// from log10, which the floor turns into a finite reading.
double VantorAudioProcessorEditor::makeupReadoutDb (double makeupGain)
{
    // Through log10, as the reading has always been worked out: a gain of 4
    // reads 11.99999999998 dB, so "AGC 11dB".
    return juce::jmax (CvDecibels::floorDb, CvDecibels::dbPerDecade * std::log10 (makeupGain));
}

// From 10 dB up the decimals are cut off, not rounded, so 12.7 gives "AGC 12dB". Below that one
// rounded decimal is shown: 6.25 stays under the limit with its decimal, and 9.96 reads "AGC
// 10.0dB" because the limit is tested before rounding.
juce::String VantorAudioProcessorEditor::makeupCaption (double makeupGain)
{
    const auto db = makeupReadoutDb (makeupGain);
    return "AGC " + (db >= 10.0 ? juce::String ((int) db) : juce::String (db, 1)) + "dB";
}

void VantorAudioProcessorEditor::updateMakeupReadout()
{
    // Shown whether AGC is on or not: what switching it on would add.
    const auto gain = (double) kestrum.getEngine()->getReadings().getRawMakeupGain();
    // Worked out from the single gain read above, which also goes into the caption, so the
    // remembered reading and the text agree even if the engine changes its gain meanwhile.
    const auto db = makeupReadoutDb (gain);

    // Exact comparison is enough here: an unchanged gain gives the identical double, and the
    // button's text is then left alone.
    if (db == lastMakeupReadout)
        return;

    lastMakeupReadout = db;
    agcSwitch->setButtonText (makeupCaption (gain));
}

// Maps the zoom choice to a magnification. Item 0 and any value outside 1 to 3 give 1.0, so a new
// mode shows no zoom until it has a case here.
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

// Gathers the state the visualiser draws from and hands it over through setters. The zoom goes to
// the meters too, which keeps them on the same scale as the display between them.
void VantorAudioProcessorEditor::updateVisualiser()
{
    // The last process time starts at 0, so until the processor first sets it the difference is
    // far above the limit and the display counts as idle.
    const auto idle =
        juce::Time::currentTimeMillis() - kestrum.getLastProcessTime() > VisualizerVantor2D::idleMilliseconds;
    visualiser->setIdle (idle);

    auto* displayOption = kestrum.getEnableDisplayOption();
    // Without the option object the display stays on; otherwise an option value of exactly 0 turns
    // it off.
    visualiser->setDisplayEnabled (displayOption == nullptr || displayOption->value.load() != 0.0f);

    // The cast drops any fraction of the scaled value: 2.0 becomes item 2 and so a zoom of
    // 3.3333333.
    const auto zoom =
        zoomForVisualizerMode ((int) getParameter (VantorAudioProcessor::visualizerModeIndex)->getScaledValue());
    visualiser->setZoom (zoom);
    visualiser->setAutoThreshold (getParameter (VantorAudioProcessor::autoThresholdIndex)->getScaledValue() != 0.0f);

    auto* threshold = getParameter (VantorAudioProcessor::thresholdIndex);
    VisualizerVantor2D::DisplayParameters display;
    // The threshold goes in through getValue and getModulatedValue, whereas ratio and knee below
    // use getScaledValue. The visualiser's fields are filled on that basis, so the calls are not
    // interchangeable.
    display.threshold = threshold->getValue();
    display.modulatedThreshold = threshold->getModulatedValue();
    display.ratio = getParameter (VantorAudioProcessor::ratioIndex)->getScaledValue();
    display.kneeDb = getParameter (VantorAudioProcessor::kneeIndex)->getScaledValue();
    // Expand and Audition are read from the buttons, not from their parameters, so the drawing
    // agrees with what the switches show.
    display.expand = expandSwitch->getToggleState();
    display.audition = auditionSwitch->getToggleState();
    visualiser->setDisplayParameters (display);

    inputMeter->setZoom (zoom);
    outputMeter->setZoom (zoom);
}

// The switch names the detector in use, Peak when on and RMS when off; the "Peak" in the table is
// only its initial caption.
void VantorAudioProcessorEditor::updatePeakButtonText()
{
    peakSwitch->setButtonText (peakSwitch->getToggleState() ? "Peak" : "RMS");
}

//==============================================================================
void VantorAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // The base handles the click first. Refreshing the text right after it means the Peak switch
    // doesn't wait for the next updateOwnControls to change its caption.
    CvPluginEditor::buttonClicked (button);
    updatePeakButtonText();
}

void VantorAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    // Boxes of any other class fail the cast and are passed over.
    if (auto* cvBox = dynamic_cast<CvComboBox*> (box))
        cvBox->selectionChangedByUser();

    // Runs after the choice has been taken up above, so the selector decides which meters to show
    // from the new selection.
    if (box == inputSelector.get())
        inputSelector->updateVisibleMeters();
}

//==============================================================================
void VantorAudioProcessorEditor::skinApplied (bool dark)
{
    // The artwork is null before the constructor has loaded it and after the destructor has
    // dropped it, and a skin change must then do nothing.
    if (artwork != nullptr)
    {
        // replaceColour alters the drawable itself, so each skin change works on the result of the
        // last one and needs its own opposite replacement. Only exact black or white is swapped;
        // parts in another colour look the same in both skins, and black and white parts used
        // together would merge into one colour.
        if (dark)
            artwork->replaceColour (juce::Colours::black, juce::Colours::white);
        else
            artwork->replaceColour (juce::Colours::white, juce::Colours::black);
    }
}
