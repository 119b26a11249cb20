#pragma once

#include "framework/editor/CvPluginEditor.h"

class CvButton;
class CvComboBoxLR;
class CvLabeledSlider;
class CvLogo;
class CvPresetMenu;
class PendrelAudioProcessor;

// Pendrel's face: title, preset bar and logo, the gain and mix knobs, the
// delay-time knobs laid out by the spread mode, the tempo-sync switch, the
// feedback, jitter and filter knobs and the two choice boxes, each bound to
// its parameter by index; the framework builds it from Pendrel's face. Its
// own part of the tick keeps the delay knobs and the sockets of hidden knobs
// up to date. Message thread only.
class PendrelAudioProcessorEditor : public CvPluginEditor, public juce::ComboBox::Listener
{
public:
    // The components of the face, in the order they are made (and deleted).
    enum Part
    {
        presetBar = 0,
        logo,
        driveKnob,
        outKnob,
        mixKnob,
        driveLabel,
        outLabel,
        mixLabel,
        delayKnob,
        delayLabel,
        title,
        tempoSyncSwitch,
        feedbackKnob,
        feedbackLabel,
        jitterKnob,
        jitterLabel,
        cutoffKnob,
        cutoffLabel,
        spreadModeBox,
        rightKnob,
        leftLabel,
        rightLabel,
        filterModeBox,
        rezKnob,
        rezLabel,
        numParts
    };

    static constexpr int faceWidth = 500;
    static constexpr int faceHeight = 332;

    // Where the delay knob goes: one large knob while both sides are linked,
    // a left knob beside the right one otherwise.
    static inline const juce::Rectangle<int> linkedDelayKnobBounds { 28, 72, 140, 140 };
    static inline const juce::Rectangle<int> leftDelayKnobBounds { 16, 84, 80, 80 };
    static constexpr float linkedDelayTextHeight = 13.0f;
    static constexpr float splitDelayTextHeight = 10.0f;
    static constexpr float cutoffTextHeight = 10.0f;

    // The two skins.
    static constexpr juce::uint32 darkBackground = 0xff191919;
    static constexpr juce::uint32 darkAccent = 0xffff3f80;
    static constexpr juce::uint32 darkText = 0xfffefefe;
    static constexpr juce::uint32 darkSecondary = 0xff858585;
    static constexpr juce::uint32 lightBackground = 0xffffffff;
    static constexpr juce::uint32 lightAccent = 0xffffc0cb;
    static constexpr juce::uint32 lightText = 0xff000000;
    static constexpr juce::uint32 lightSecondary = 0xff808080;
    // The line under the header.
    static constexpr juce::uint32 headerLineColour = 0xff2f2f2f;
    static inline const juce::Rectangle<int> headerLine { -1, 64, 601, 1 };

    explicit PendrelAudioProcessorEditor (PendrelAudioProcessor& processor);
    ~PendrelAudioProcessorEditor() override;

    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;

    void registerPlainLabels() override;
    void setupFonts() override;
    void comboBoxChanged (juce::ComboBox* box) override;

    // Shows the delay knobs the spread mode asks for, with their names and
    // value texts; hides the spread choice while there is one output only.
    void updateDelayTimeControls();
    // Keeps the sockets of hidden knobs hidden while the panel shows the others.
    void updateSocketVisibility (bool force);

    juce::Component& getPart (Part part) const noexcept { return *getFaceComponent ((size_t) part); }
    CvLabeledSlider& getKnob (Part part) const;
    juce::Label& getLabel (Part part) const;
    CvComboBoxLR& getChoiceBox (Part part) const;
    CvButton& getTempoSyncSwitch() const;
    CvPresetMenu& getPresetBar() const;
    CvLogo& getLogo() const;

    int getLastSpreadMode() const noexcept { return lastSpreadMode; }

protected:
    void updateOwnControls() override;

private:
    // The spread mode the face is laid out for: "Linked" while the processor
    // has one output, as it then plays linked whatever the parameter says.
    int getShownSpreadMode() const;
    int getSpreadModeItem() const;

    int lastSpreadMode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendrelAudioProcessorEditor)
};
