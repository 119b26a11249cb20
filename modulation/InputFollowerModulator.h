#pragma once

#include "framework/dsp/MeterAmplitude.h"
#include "modulation/Modulator.h"

#include <atomic>
#include <memory>

class AutomatableCvSVGButton;
class CvParameterBoolean;

// "Input Follower": the smoothed level of the plug-in's input, or, with its
// "Sidechain" button on, of the sidechain sample product 1 supplies; SMOOTH
// times the level follower, AMP scales (and may invert) the result.
//
// Only product 1 has the button. The audio thread reports there, once a
// block, whether a sidechain is available; the follower looks for that report
// on a message-thread timer and enables the button accordingly, switching it
// off when the sidechain goes.
class InputFollowerModulator : public Modulator, public juce::Button::Listener, private juce::Timer
{
public:
    // The level's factor before AMP.
    static constexpr float inputGain = 10.0f;
    // The smallest level the follower reports: its -120 dB floor, 2^-20.
    static constexpr double levelFloor = 1.0 / 1048576.0;

    InputFollowerModulator (ModulationManager* manager, ModulationComponent* slot);
    ~InputFollowerModulator() override;

    juce::Image createIcon (juce::Colour colour) override;
    float getNextValue (const ModulationContext* context) override;
    void getNextValues (const ModulationContext* contexts, int count, float* values) override;
    // Followers of either type run side by side.
    SideBySideRun getSideBySideRun() const override { return &followSideBySide; }
    // Only AMP; SMOOTH waits for the control rate.
    bool readsEveryPass (const PinComponent* socket) const override;
    bool readsContext() const override { return true; }
    void writeState (juce::XmlElement& element) override;
    void readState (const juce::XmlElement& element) override;
    void applyColourScheme() override;
    void resetPhase() override;
    void updateControlRate() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    // Message thread: enables the button exactly when a sidechain is there,
    // and turns it off (with notification) when none is.
    void setSidechainAvailable (bool available);
    // Message thread: applies the audio thread's latest report when it is
    // new to this follower; true when it was.
    bool takeSidechainReport();

    // The level the meter holds, floored, as the output reads it.
    double getLevel() const noexcept { return juce::jmax (meter.getLevel(), levelFloor); }
    const MeterAmplitude& getMeter() const noexcept { return meter; }
    bool isFollowingSidechain() const noexcept { return followSidechain.load (std::memory_order_relaxed); }
    ModulationSlider* getSmoothSlider() const noexcept { return smoothSlider.get(); }
    AutomatableCvSVGButton* getSidechainButton() const noexcept { return sidechainButton.get(); }

protected:
    // Which sample of the context is followed.
    enum class Source
    {
        input,
        sidechain,
        gainReduction
    };

    virtual Source getSource() const noexcept
    {
        return followSidechain.load (std::memory_order_relaxed) ? Source::sidechain : Source::input;
    }
    // What multiplies the level before AMP.
    virtual float levelGain() const noexcept { return inputGain; }
    virtual juce::String getTypeKey() const { return "inputFollower"; }

    // The icon's curve, from its start at y0, going up when direction is -1.
    static juce::Image envelopeIcon (juce::Colour colour, float y0, float direction);

private:
    // The most followers one loop takes: more would not fit the registers.
    static constexpr int maxLanes = 4;

    using ContextSample = float ModulationContext::*;
    ContextSample getFollowedSample() const noexcept;

    static void followSideBySide (Modulator* const* group, int groupSize, const ModulationContext* contexts, int count,
                                  float* const* values);
    // The runs of lanes followers in one loop; a single follower's run is the
    // loop with one lane, so each lane's arithmetic is that of one alone.
    template <int lanes>
    static void follow (InputFollowerModulator* const* followers, const ModulationContext* contexts, int count,
                        float* const* values) noexcept;

    void timerCallback() override;
    void updateButtonImages();

    std::atomic<bool> followSidechain { false };
    std::unique_ptr<ModulationSlider> smoothSlider;
    MeterAmplitude meter { 0.3 };
    std::unique_ptr<CvParameterBoolean> sidechainParameter;
    std::unique_ptr<AutomatableCvSVGButton> sidechainButton;
    std::unique_ptr<juce::Drawable> inputImage, sidechainImage;
    juce::Colour imageColour { 0xff000000 };
    // The last report this follower applied: -1 none, else 0 or 1.
    int appliedReport = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputFollowerModulator)
};
