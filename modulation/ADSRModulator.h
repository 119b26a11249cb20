#pragma once

#include "gam/ADSR.h"
#include "modulation/CvADSRComponent.h"
#include "modulation/ModulationPanelClock.h"
#include "modulation/Modulator.h"
#include "modulation/TriggeredModulatorComponent.h"

#include <array>
#include <atomic>
#include <memory>

// A triggered envelope: attack, decay, sustain and release with their own
// curvature, every length a fraction of one duration DUR. A trigger starts
// the attack from wherever the envelope stands; the gate closes by itself
// DUR minus the release after the trigger, so the whole envelope lasts DUR,
// unless a held note keeps it open. The output is 0..1, not scaled by AMP,
// which stays in the state but not on the panel.
//
// The envelope belongs to the modulation pass: getNextValue, trigger and
// releaseGate run on the audio thread, and a click triggers under the
// manager's structure lock.
class ADSRModulator : public Modulator, private ModulationPanelClock::Member
{
public:
    ADSRModulator (ModulationManager* manager, ModulationComponent* slot);
    ~ADSRModulator() override;

    juce::Image createIcon (juce::Colour colour) override;
    float getNextValue (const ModulationContext* context) override;
    // A run while the trigger's socket holds still: the envelope renders
    // whole stretches between the points where its gate or hold changes.
    void getNextValues (const ModulationContext* contexts, int count, float* values) override;
    // Envelopes render their curves side by side.
    SideBySideRun getSideBySideRun() const override { return &renderSideBySide; }
    // Only the trigger is read every pass; DUR and the envelope controls wait
    // for the control rate.
    bool readsEveryPass (const PinComponent* socket) const override;
    void writeState (juce::XmlElement& element) override;
    void readState (const juce::XmlElement& element) override;
    void updateControlRate() override;
    void trigger (juce::Component* source) override;
    void releaseGate() override;
    void setMinimized (bool shouldBeMinimized) override;
    void sliderValueChanged (juce::Slider* slider) override;

    // On the panel's clock: the playback line follows the envelope, the
    // trigger's light follows firings and the display its parameters.
    void panelTick() override;

    // The seven envelope controls, in the order of CvADSRComponent::Parameter.
    CvParameter& getEnvelopeParameter (CvADSRComponent::Parameter which) const
    {
        return *envelopeParameters[(size_t) which];
    }

    TriggeredModulatorComponent& getTriggerColumn() noexcept { return triggerColumn; }
    CvADSRComponent& getEditor() noexcept { return editor; }
    ModulationSlider* getDurationSlider() const noexcept { return durationSlider.get(); }
    const gam::ADSR& getEnvelope() const noexcept { return envelope; }
    int getHoldLength() const noexcept { return holdLength; }
    // Audio thread, or where no pass runs.
    int getHoldCounter() const noexcept { return holdCount; }

private:
    // The most envelopes one side-by-side run keeps in step.
    static constexpr int maxSideBySide = 8;

    static void renderSideBySide (Modulator* const* group, int groupSize, const ModulationContext* contexts, int count,
                                  float* const* values);

    // A run's start: false where notes fall within it, which takes the run
    // sample by sample; otherwise the trigger's socket, holding still for the
    // run, takes its one look.
    bool startRun (const ModulationContext* contexts, int count);
    // From values[at], renders what the envelope does off its curve, up to
    // the next stretch on a curve within the run, and returns that
    // stretch's length (0 once the run is rendered); at moves past what
    // was rendered.
    int renderUntilCurve (float* values, int& at, int count) noexcept;
    // The hold counter after n samples rendered on a curve.
    void tookCurveSamples (int n) noexcept;

    // The display reads its parameters, which the automation slots may move, on every tick.
    bool needsPanelTicks() const override { return true; }

    TriggeredModulatorComponent triggerColumn;
    CvADSRComponent editor;
    gam::ADSR envelope;
    std::array<std::unique_ptr<CvParameter>, CvADSRComponent::numParameters> envelopeParameters;
    std::unique_ptr<ModulationSlider> durationSlider;
    int holdLength = 0;
    // Samples since the trigger, -1 while idle; the pass's own, and the copy
    // the playback line reads.
    int holdCount = -1;
    std::atomic<int> shownHoldCount { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRModulator)
};
