#pragma once

#include "gam/Accum.h"
#include "gam/Scalar.h"
#include "modulation/Modulator.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

class AutomatableCvSVGButton;
class CvParameterBoolean;
class Trigger;

// The base of the phase-driven modulators: a 32-bit phase accumulator, a rate
// knob "FREQ" that runs free in hertz or follows a tempo division, a "PHASE"
// knob, tempo-sync and polarity toggles, and a trigger input that restarts
// the phase. The types differ in their waveform and in one extra knob.
//
// The phase and what the control rate computes belong to the modulation pass.
// The message thread changes them (a knob moved, the trigger clicked) only
// under the manager's structure lock, which the pass tries and skips.
class ModulatorLFO : public Modulator, public juce::Button::Listener
{
public:
    static constexpr int margin = 3;

    ModulatorLFO (ModulationManager* manager, ModulationComponent* slot);
    ~ModulatorLFO() override;

    void setMinimized (bool shouldBeMinimized) override;
    float getNextValue (const ModulationContext* context) override;
    void getNextValues (const ModulationContext* contexts, int count, float* values) override;
    void getLastOfNextValues (const ModulationContext* contexts, int count, float* values) override;
    // AMP and the trigger are read every pass, and PHASE whenever the trigger
    // fires; FREQ and the extra knob wait for the control rate.
    bool readsEveryPass (const PinComponent* socket) const override;
    void writeState (juce::XmlElement& element) override;
    void applyColourScheme() override;
    void resetPhase() override;
    void updateControlRate() override;
    void trigger (juce::Component* source) override;
    void syncControls() override;

    // Each advances the phase once.
    virtual float getUnipolarSample() = 0;
    virtual float getBipolarSample() = 0;
    // count samples of one polarity, as count calls of the sample functions give them.
    virtual void getSamples (float* samples, int count, bool asBipolar);
    // Whether a sample depends on nothing but the phase it is taken at, so
    // that samples can be skipped by moving the phase on.
    virtual bool shapesFromPhaseAlone() const noexcept { return false; }
    virtual juce::String getTypeKey() const = 0;
    virtual void updateFrequency();
    virtual void updatePhaseOffset();

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    gam::Accum& getAccumulator() noexcept { return accumulator; }
    uint32_t getShapeModifier() const noexcept { return shapeModifier; }
    Trigger& getTrigger() noexcept { return *trigger_; }
    ModulationSlider* getFrequencySlider() const noexcept { return frequencySlider.get(); }
    ModulationSlider* getPhaseSlider() const noexcept { return phaseSlider.get(); }
    AutomatableCvSVGButton* getTempoSyncButton() const noexcept { return tempoSyncButton.get(); }
    AutomatableCvSVGButton* getPolarityButton() const noexcept { return polarityButton.get(); }

    // The top 23 bits of a phase, and the value -1..1 they stand for over a cycle.
    static uint32_t top23 (uint32_t phase) noexcept { return phase >> 9; }
    static float signedUnit (uint32_t phase) noexcept { return gam::signedUnitFromBits (phase); }

protected:
    // Concrete constructors: the extra knob after PHASE, then the panel's width.
    ModulationSlider* addExtraKnob (std::unique_ptr<ModulationSlider>& holder, const juce::String& name,
                                    float defaultValue, const juce::String& tooltip);
    void finishLayout (const ModulationSlider& lastKnob);

    // The phase right now, the phase a PHASE value stands for, and shifts.
    static uint32_t phaseFor (double cycleFraction) noexcept;

    // What a phase accumulator's increment was last computed from.
    struct RateMemo
    {
        double hzToIncrement = 0.0;
        uint32_t increment = 0;
    };

    // accumulator.setFrequency (hz), skipped when it would change nothing:
    // the increment's rounding is the costliest part of a control-rate tick,
    // and a rate mostly stays as it is.
    static void setFrequencyOnce (gam::Accum& phase, float hz, RateMemo& memo) noexcept;

    // shapeModifier := modifierFor (knobValue), skipped while neither the knob
    // nor the modifier moved since the last time: the modifiers round to a
    // phase as costly as the increment's.
    template <typename Modifier>
    void updateShapeModifier (float knobValue, Modifier modifierFor) noexcept
    {
        if (knobValue == shapeKnobSeen && shapeModifier == shapeModifierSeen)
            return;

        shapeModifier = modifierFor (knobValue);
        shapeKnobSeen = knobValue;
        shapeModifierSeen = shapeModifier;
    }

    // For getSamples of the shapes that read nothing but the phase: one
    // sample per phase, the phase advancing after each.
    template <typename Shape>
    void fillFromPhases (float* samples, int count, Shape shape) noexcept
    {
        uint32_t phase = accumulator.getPhaseUnits();
        const uint32_t increment = accumulator.getIncrement();

        for (int i = 0; i < count; ++i)
        {
            samples[i] = shape (phase);
            phase += increment;
        }

        accumulator.setPhaseUnits (phase);
    }

    std::unique_ptr<ModulationSlider> frequencySlider;
    std::unique_ptr<ModulationSlider> phaseSlider;
    gam::Accum accumulator { 440.0f, 0.0 };
    uint32_t shapeModifier = 0x80000000u;
    std::unique_ptr<CvParameterBoolean> tempoSyncParameter;
    std::unique_ptr<CvParameterBoolean> polarityParameter;
    std::unique_ptr<AutomatableCvSVGButton> tempoSyncButton;
    std::unique_ptr<AutomatableCvSVGButton> polarityButton;
    std::unique_ptr<juce::Drawable> hertzImage, notesImage, plusImage, plusMinusImage;
    float lastPhase = 0.0f;
    RateMemo rateMemo;
    float shapeKnobSeen = std::numeric_limits<float>::quiet_NaN();
    uint32_t shapeModifierSeen = 0;
    std::unique_ptr<Trigger> trigger_;
    juce::Colour lastImageColour { 0xff000000 };

private:
    void updateButtonImages();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatorLFO)
};
