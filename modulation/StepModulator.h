#pragma once

#include "framework/controls/CvComboBox.h"
#include "framework/dsp/CvParameterSmoother.h"
#include "modulation/ModulatorLFO.h"

#include <memory>

class MultiSlider;

// "Step Sequencer": 16 drawn values played one step per cycle of a clock at
// the LFO's rate (free or tempo-synced), in a window of LENGTH steps from
// START, in one of five movements, gliding between steps as SLEW says. The
// LFO's trigger becomes the increment trigger; a second one resets the
// sequence to START. There is no PHASE knob: the clock runs beside the LFO
// phase, which it never advances.
class StepModulator : public ModulatorLFO, public juce::ComboBox::Listener
{
public:
    StepModulator (ModulationManager* manager, ModulationComponent* slot);
    ~StepModulator() override;

    void setMinimized (bool shouldBeMinimized) override;
    juce::Image createIcon (juce::Colour colour) override;
    float getNextValue (const ModulationContext* context) override;
    void getNextValues (const ModulationContext* contexts, int count, float* values) override;
    void writeState (juce::XmlElement& element) override;
    void readState (const juce::XmlElement& element) override;
    void applyColourScheme() override;
    void resetPhase() override;
    void setBipolar (bool shouldBeBipolar) override;
    void updateControlRate() override;
    void trigger (juce::Component* source) override;

    float getUnipolarSample() override { return nextStepValue(); }
    float getBipolarSample() override { return nextStepValue() - 0.5f; }
    void getSamples (float* samples, int count, bool asBipolar) override;
    juce::String getTypeKey() const override { return "step"; }
    void updatePhaseOffset() override {}

    void comboBoxChanged (juce::ComboBox* box) override;

    MultiSlider& getMultiSlider() noexcept { return *multiSlider; }
    Trigger& getIncrementTrigger() noexcept { return getTrigger(); }
    Trigger& getResetTrigger() noexcept { return *resetTrigger; }
    juce::ComboBox& getMovementSelector() noexcept { return movementSelector; }
    gam::Accum& getClock() noexcept { return clock; }
    const CvParameterSmoother& getSmoother() const noexcept { return smoother; }
    float getCurrentStepValue() const noexcept { return currentStepValue; }

private:
    // One sample of the clock and the glide.
    float nextStepValue() noexcept;
    // count samples of the glide towards the present step, less offset.
    void glide (float* samples, int count, float offset) noexcept;
    // The step that now plays becomes the glide's target.
    void takeCurrentStep() noexcept;
    void layOutKnobRow();

    gam::Accum clock { 440.0f, 0.0 };
    RateMemo clockMemo;
    CvParameterSmoother smoother { 0.0, 0.0 };
    float currentStepValue = 0.0f;
    std::unique_ptr<ModulationSlider> lengthSlider, startSlider, slewSlider;
    std::unique_ptr<MultiSlider> multiSlider;
    CvComboBox movementSelector { "MOVEMENT_SELECTOR" };
    std::unique_ptr<Trigger> resetTrigger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepModulator)
};
