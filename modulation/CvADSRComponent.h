#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class CvParameter;

// The envelope editor of the ADSR modulator: the envelope drawn over the
// component, with draggable corners (peak, decay end, release start) and a
// handle in the middle of each curve that bends it. It reads its seven
// parameters every 30 ms and writes a parameter only when a drag changes it.
class CvADSRComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr float topMargin = 3.0f;
    static constexpr float grabRadius = 6.0f;
    static constexpr float cornerDiameter = 6.0f;
    static const juce::Colour envelopeColour;

    enum Parameter
    {
        attack,
        attackCurve,
        decay,
        decayCurve,
        sustain,
        release,
        releaseCurve,
        numParameters
    };

    enum Curve
    {
        attackSegment,
        decaySegment,
        releaseSegment,
        numCurves
    };

    enum class Item
    {
        none,
        peak,
        decayEnd,
        releaseStart,
        attackHandle,
        decayHandle,
        releaseHandle
    };

    CvADSRComponent();
    ~CvADSRComponent() override;

    // The parameter at each place of Parameter.
    void setParameter (Parameter which, CvParameter* parameter) noexcept { parameters[(size_t) which] = parameter; }
    void setPlaybackPosition (float fractionOfDuration) noexcept { playbackPosition = fractionOfDuration; }
    float getPlaybackPosition() const noexcept { return playbackPosition; }

    // Reads the parameters, lays the display out and repaints.
    void timerCallback() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::Point<float> getPeak() const noexcept { return peak; }
    juce::Point<float> getDecayEnd() const noexcept { return decayEnd; }
    juce::Point<float> getReleaseStart() const noexcept { return releaseStart; }
    juce::Point<float> getHandle (Curve curve) const noexcept { return handles[(size_t) curve]; }
    juce::Point<float> getControlPoint (Curve curve) const noexcept { return controls[(size_t) curve]; }
    float getCurveOffset (Curve curve) const noexcept { return offsets[(size_t) curve]; }
    Item getDraggedItem() const noexcept { return dragged; }

private:
    void layOut();
    void dragTo (juce::Point<float> position);
    void pushParameters();
    Item findItemAt (juce::Point<float> position) const;
    float maximumOffset (Curve curve) const noexcept;

    std::array<CvParameter*, numParameters> parameters {};
    // The normalised values last read or written.
    std::array<float, numParameters> cache { 0.25f, 0.5f, 0.15f, 0.5f, 0.5f, 0.25f, 0.5f };

    juce::Point<float> peak, decayEnd, releaseStart;
    std::array<float, numCurves> offsets {};
    std::array<juce::Point<float>, numCurves> controls, handles;
    Item dragged = Item::none;
    float lastMouseY = 0.0f;
    float playbackPosition = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvADSRComponent)
};
