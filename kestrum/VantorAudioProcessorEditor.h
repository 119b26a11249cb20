#pragma once

#include "framework/controls/CvButton.h"
#include "framework/controls/CvComboBoxLR.h"
#include "framework/controls/CvLabeledSlider.h"
#include "framework/editor/CvLogo.h"
#include "framework/editor/CvPluginEditor.h"
#include "framework/editor/CvPresetMenu.h"
#include "kestrum/CvSidechainComboBox.h"
#include "kestrum/KestrumMeter.h"
#include "kestrum/VisualizerVantor2D.h"

#include <memory>

class VantorAudioProcessor;

/**
    Kestrum's editor: the knobs, switches and choice boxes of the dynamics
    processor on a 674 x 332 face, the visualiser with its input and output
    meters, the input selector with its channel dots, the preset bar and the
    modulation panel.

    The framework builds the face from Kestrum's description of it and runs
    the 50 ms tick; Kestrum's own part of the tick has the meters and the
    input selector take the levels the audio thread published, the AGC switch
    read the make-up the engine works out, and the visualiser learn its idle
    state, zoom and curve settings. Message thread only; the visualiser and
    meters sample on timer threads of their own, which the destructor stops
    before anything goes.
*/
class VantorAudioProcessorEditor : public CvPluginEditor, public juce::ComboBox::Listener
{
public:
    static constexpr int faceWidth = 674;
    static constexpr int faceHeight = 332;

    // Where everything sits on the face.
    struct Bounds
    {
        int x, y, width, height;
        juce::Rectangle<int> toRectangle() const { return { x, y, width, height }; }
    };

    static constexpr Bounds inputMeterBounds { 6, 46, 7, 232 };
    static constexpr Bounds outputMeterBounds { 257, 46, 7, 232 };
    static constexpr Bounds presetBarBounds { 88, 4, 396, 32 };
    static constexpr Bounds logoBounds { 490, 5, 190, 36 };
    static constexpr Bounds gainKnobBounds { 596, 212, 64, 64 };
    static constexpr Bounds mixKnobBounds { 596, 68, 64, 64 };
    static constexpr Bounds mixLabelBounds { 596, 44, 64, 24 };
    static constexpr Bounds thresholdKnobBounds { 364, 68, 64, 64 };
    static constexpr Bounds thresholdLabelBounds { 360, 44, 72, 24 };
    static constexpr Bounds expandSwitchBounds { 436, 140, 64, 24 };
    static constexpr Bounds auditionSwitchBounds { 276, 140, 64, 24 };
    static constexpr Bounds ratioKnobBounds { 436, 68, 64, 64 };
    static constexpr Bounds ratioLabelBounds { 436, 44, 64, 24 };
    static constexpr Bounds attackKnobBounds { 364, 212, 64, 64 };
    static constexpr Bounds attackLabelBounds { 364, 188, 64, 24 };
    static constexpr Bounds releaseKnobBounds { 436, 212, 64, 64 };
    static constexpr Bounds releaseLabelBounds { 436, 188, 64, 24 };
    static constexpr Bounds lookaheadKnobBounds { 276, 212, 64, 64 };
    static constexpr Bounds lookaheadLabelBounds { 268, 188, 80, 24 };
    static constexpr Bounds kneeKnobBounds { 508, 68, 64, 64 };
    static constexpr Bounds kneeLabelBounds { 508, 44, 64, 24 };
    static constexpr Bounds filterKnobBounds { 276, 68, 64, 64 };
    static constexpr Bounds filterLabelBounds { 276, 44, 64, 24 };
    static constexpr Bounds analysisModeBoxBounds { 97, 284, 98, 24 };
    static constexpr Bounds visualiserBounds { 19, 46, 232, 232 };
    static constexpr Bounds envelopeStyleBoxBounds { 383, 284, 98, 24 };
    static constexpr Bounds autoSwitchBounds { 364, 140, 64, 24 };
    static constexpr Bounds agcSwitchBounds { 596, 284, 64, 24 };
    static constexpr Bounds gainLabelBounds { 596, 188, 64, 24 };
    static constexpr Bounds colorKnobBounds { 508, 212, 64, 64 };
    static constexpr Bounds colorLabelBounds { 504, 188, 72, 24 };
    static constexpr Bounds peakSwitchBounds { 201, 284, 64, 24 };
    static constexpr Bounds inputSelectorBounds { 5, 284, 86, 24 };
    static constexpr Bounds colorModeBoxBounds { 498, 284, 86, 24 };
    static constexpr Bounds bypassSwitchBounds { 596, 140, 64, 24 };
    static constexpr Bounds visualizerModeBoxBounds { 183, 49, 64, 24 };
    static constexpr Bounds artworkBounds { 15, 5, 60, 30 };

    // The line under the header.
    static constexpr juce::uint32 headerLineColour = 0xff2f2f2f;

    explicit VantorAudioProcessorEditor (VantorAudioProcessor& processor);
    ~VantorAudioProcessorEditor() override;

    // juce::Component
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics&) override {}

    // CvPluginEditor
    void setupFonts() override;
    void shownOnScreenChanged (bool shown) override;
    void buttonClicked (juce::Button* button) override;

    // juce::ComboBox::Listener
    void comboBoxChanged (juce::ComboBox* box) override;

    void updatePeakButtonText();

    // The zoom a "Visualizer Mode" item shows: 80, 40, 24 or 16 dB.
    static float zoomForVisualizerMode (int item) noexcept;
    // The AGC switch's reading of a make-up gain, in dB, and its caption.
    static double makeupReadoutDb (double makeupGain);
    static juce::String makeupCaption (double makeupGain);

    // The face, in the order it is built.
    std::unique_ptr<KestrumMeter> inputMeter;
    std::unique_ptr<KestrumMeter> outputMeter;
    std::unique_ptr<CvPresetMenu> presetBar;
    std::unique_ptr<CvLogo> logo;
    std::unique_ptr<CvLabeledSlider> gainKnob;
    std::unique_ptr<CvLabeledSlider> mixKnob;
    std::unique_ptr<juce::Label> mixLabel;
    std::unique_ptr<CvLabeledSlider> thresholdKnob;
    std::unique_ptr<juce::Label> thresholdLabel;
    std::unique_ptr<CvButton> expandSwitch;
    std::unique_ptr<CvButton> auditionSwitch;
    std::unique_ptr<CvLabeledSlider> ratioKnob;
    std::unique_ptr<juce::Label> ratioLabel;
    std::unique_ptr<CvLabeledSlider> attackKnob;
    std::unique_ptr<juce::Label> attackLabel;
    std::unique_ptr<CvLabeledSlider> releaseKnob;
    std::unique_ptr<juce::Label> releaseLabel;
    std::unique_ptr<CvLabeledSlider> lookaheadKnob;
    std::unique_ptr<juce::Label> lookaheadLabel;
    std::unique_ptr<CvLabeledSlider> kneeKnob;
    std::unique_ptr<juce::Label> kneeLabel;
    std::unique_ptr<CvLabeledSlider> filterKnob;
    std::unique_ptr<juce::Label> filterLabel;
    std::unique_ptr<CvComboBoxLR> analysisModeBox;
    std::unique_ptr<VisualizerVantor2D> visualiser;
    std::unique_ptr<CvComboBoxLR> envelopeStyleBox;
    std::unique_ptr<CvButton> autoSwitch;
    std::unique_ptr<CvButton> agcSwitch;
    std::unique_ptr<juce::Label> gainLabel;
    std::unique_ptr<CvLabeledSlider> colorKnob;
    std::unique_ptr<juce::Label> colorLabel;
    std::unique_ptr<CvButton> peakSwitch;
    std::unique_ptr<CvSidechainComboBox> inputSelector;
    std::unique_ptr<CvComboBoxLR> colorModeBox;
    std::unique_ptr<CvButton> bypassSwitch;
    std::unique_ptr<CvComboBoxLR> visualizerModeBox;
    std::unique_ptr<juce::Drawable> artwork;

    double getLastMakeupReadout() const noexcept { return lastMakeupReadout; }

protected:
    std::unique_ptr<juce::Component> createFaceComponent (size_t row) override;
    juce::Component* keepFaceComponent (size_t row, std::unique_ptr<juce::Component> component) override;
    void updateOwnControls() override;
    void skinApplied (bool dark) override;

private:
    void stopDisplays();
    void updateInputDisplays();
    void updateMakeupReadout();
    void updateVisualiser();

    VantorAudioProcessor& kestrum;
    double lastMakeupReadout = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorAudioProcessorEditor)
};
