#include "modulation/InputFollowerModulator.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/controls/AutomatableCvSlider.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameterBoolean.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationSlider.h"
#include "modulation/ModulatorIcon.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr int knobWidth = 50;
    constexpr int knobRowY = 20;
    constexpr float smoothInitial = 0.2f;
    constexpr int buttonSize = 15;
    constexpr int buttonX = 126;
    constexpr int buttonY = 4;
    constexpr int margin = 3;
    constexpr int reportPollMs = 50;

    // Button artwork, black on a 200 x 200 view box, recoloured with the
    // scheme: an arrow straight in for the input, one turning in from below
    // for the sidechain.
    const char* const inputSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200">
        <path d="M20 80h100v-40l60 60-60 60v-40h-100z"/></svg>)";

    const char* const sidechainSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200">
        <path d="M40 190v-110h80v-40l60 60-60 60v-40h-40v70z"/></svg>)";

    std::unique_ptr<juce::Drawable> drawableFromSvg (const char* svg)
    {
        if (auto xml = juce::XmlDocument::parse (svg))
            return juce::Drawable::createFromSVG (*xml);

        return nullptr;
    }
} // namespace

InputFollowerModulator::InputFollowerModulator (ModulationManager* m, ModulationComponent* owningSlot)
    : Modulator (m, owningSlot)
{
    smoothSlider = std::make_unique<ModulationSlider> ("SMOOTH", juce::String(), CvMappingCurves::passThrough,
                                                       CvMappingCurves::passThrough, 0.5f, knobWidth, this, manager);
    smoothSlider->getKnob()->setValue (smoothInitial, juce::sendNotificationAsync);
    smoothSlider->getParameter()->setValue (smoothInitial);
    smoothSlider->setTopLeftPosition (ampSlider->getRight(), knobRowY);
    addAndMakeVisible (*smoothSlider);
    smoothSlider->getKnob()->setTooltip ("Smooth: Determines how quickly the envelope follower responds to changes in "
                                         "amplitude. Increase smoothing if your modulation signal is too jumpy.");

    if (manager != nullptr && manager->isSidechainOffered())
    {
        sidechainParameter = std::make_unique<CvParameterBoolean> ("Sidechain", 0.0f, "off", "Sidechain");
        sidechainParameter->notAutomatable = true;
        sidechainButton = std::make_unique<AutomatableCvSVGButton> ("T", sidechainParameter.get(), manager);
        addButton (sidechainButton.get());
        sidechainButton->addListener (this);

        inputImage = drawableFromSvg (inputSvg);
        sidechainImage = drawableFromSvg (sidechainSvg);
        applyColourScheme();

        sidechainButton->setBounds (buttonX, buttonY, buttonSize, buttonSize);
        addAndMakeVisible (*sidechainButton);
        sidechainButton->setToggleState (false, juce::dontSendNotification);
        sidechainButton->setTooltip ("Sidechain");
        sidechainButton->repaint();
        setSize (sidechainButton->getRight() + margin, getHeight());

        // A follower made after a report takes it at once; later ones arrive by the timer.
        takeSidechainReport();
        startTimer (reportPollMs);
    }
    else
    {
        applyColourScheme();
    }
}

InputFollowerModulator::~InputFollowerModulator()
{
    stopTimer();

    if (sidechainButton != nullptr)
        sidechainButton->removeListener (this);
}

//==============================================================================
float InputFollowerModulator::getNextValue (const ModulationContext* context)
{
    float value = 0.0f;
    getNextValues (context, 1, &value);
    return value;
}

template <typename Read>
void InputFollowerModulator::follow (const ModulationContext* contexts, int count, float* values, Read read) noexcept
{
    // AMP's socket holds still for the run.
    const float scale = ampParameter->getScaledValue() * levelGain();
    const double k = meter.getCoefficient();
    const double rest = 1.0 - k;
    double level = meter.getLevel();
    double magnitude = meter.getLastInput();

    for (int i = 0; i < count; ++i)
    {
        magnitude = std::abs ((double) read (contexts[i]));

        // A sample that is not finite counts as silence: it would hold the
        // level there until the next restart.
        if (!(magnitude <= std::numeric_limits<double>::max()))
            magnitude = 0.0;

        // The meter's step, with the new magnitude's share worked out beside
        // the level's own chain, which then takes one multiply and one add.
        if (std::abs (level - magnitude) < 1.0e-6)
            level = magnitude;
        else
            level = level * k + magnitude * rest;

        values[i] = scale * (float) juce::jmax (level, levelFloor);
    }

    meter.setTrackedState (level, magnitude);
}

void InputFollowerModulator::getNextValues (const ModulationContext* contexts, int count, float* values)
{
    if (count <= 0)
        return;

    switch (getSource())
    {
        case Source::input:
            follow (contexts, count, values, [] (const ModulationContext& c) { return c.input; });
            break;
        case Source::sidechain:
            follow (contexts, count, values, [] (const ModulationContext& c) { return c.followerInput; });
            break;
        case Source::gainReduction:
            follow (contexts, count, values, [] (const ModulationContext& c) { return c.gainReduction; });
            break;
    }

    lastValue = values[count - 1];
}

bool InputFollowerModulator::readsEveryPass (const PinComponent* socket) const
{
    return socket == ampParameter->getInputPin();
}

void InputFollowerModulator::updateControlRate()
{
    // SMOOTH's seconds: 99 % of a change within them. The exponential only
    // when they moved; the meter itself follows a new sample rate.
    const double seconds = smoothSlider->getParameter()->getScaledValue();

    if (seconds != meter.getTime())
        meter.setTime (seconds);
}

void InputFollowerModulator::resetPhase()
{
    // From silence, as a new follower; the meter is kept rather than made
    // anew, since a new one would register itself from the audio thread.
    meter.setTrackedState (0.0, 0.0);
    meter.setTime (smoothSlider->getParameter()->getScaledValue());
}

void InputFollowerModulator::sliderValueChanged (juce::Slider*)
{
    // At once, rather than at the next control-rate tick; the meter is the pass's.
    const ModulationManager::ScopedStructureChange change (*manager);
    updateControlRate();
}

//==============================================================================
void InputFollowerModulator::buttonClicked (juce::Button* button)
{
    if (button != sidechainButton.get() || button == nullptr)
        return;

    const bool on = sidechainButton->getToggleState();
    sidechainParameter->setValueAndForward (on ? 1.0f : 0.0f);
    followSidechain.store (on, std::memory_order_relaxed);
}

void InputFollowerModulator::setSidechainAvailable (bool available)
{
    if (sidechainButton == nullptr)
        return;

    sidechainButton->setEnabled (available);

    // Back to the input, through the click a user would make.
    if (!available && sidechainButton->getToggleState())
        sidechainButton->setToggleState (false, juce::sendNotificationSync);
}

bool InputFollowerModulator::takeSidechainReport()
{
    if (sidechainButton == nullptr || manager == nullptr || !manager->hasSidechainReport())
        return false;

    const int report = manager->isSidechainAvailable() ? 1 : 0;

    if (report == appliedReport)
        return false;

    appliedReport = report;
    setSidechainAvailable (report != 0);
    return true;
}

void InputFollowerModulator::timerCallback()
{
    takeSidechainReport();
}

//==============================================================================
void InputFollowerModulator::writeState (juce::XmlElement& element)
{
    element.setAttribute ("type", getTypeKey());
    Modulator::writeState (element);
}

void InputFollowerModulator::readState (const juce::XmlElement& element)
{
    Modulator::readState (element);

    // A stored "on" where the latest report has no sidechain goes back to the input.
    if (sidechainButton != nullptr && manager->hasSidechainReport())
    {
        appliedReport = -1;
        takeSidechainReport();
    }
}

void InputFollowerModulator::applyColourScheme()
{
    Modulator::applyColourScheme();

    if (sidechainButton == nullptr)
        return;

    auto* scheme = manager != nullptr ? manager->getColourScheme() : nullptr;
    const auto colour = scheme != nullptr ? scheme->getTextColour() : juce::Colours::white;

    for (auto* image : {inputImage.get(), sidechainImage.get()})
        if (image != nullptr)
            image->replaceColour (imageColour, colour);

    updateButtonImages();
    imageColour = colour;
}

void InputFollowerModulator::updateButtonImages()
{
    sidechainButton->setImages (inputImage.get(), nullptr, nullptr, nullptr, sidechainImage.get());
    sidechainButton->repaint();
}

//==============================================================================
juce::Image InputFollowerModulator::envelopeIcon (juce::Colour colour, float y0, float direction)
{
    // An envelope rising while its input is on (20 to 50) and falling after.
    const double coefficient = std::exp (std::log (0.01) / 50.0);
    double level = 0.0;

    juce::Path path;
    path.startNewSubPath (0.0f, y0);

    for (int x = 0; x < ModulatorIcon::size; ++x)
    {
        const double target = (x >= 20 && x < 50) ? 1.0 : 0.0;
        level = (level - target) * coefficient + target;

        if (std::abs (level - target) < 1.0e-6)
            level = target;

        path.lineTo ((float) x, y0 + direction * 60.0f * (float) level);
    }

    return ModulatorIcon::stroke (path, colour);
}

juce::Image InputFollowerModulator::createIcon (juce::Colour colour)
{
    return envelopeIcon (colour, 80.0f, -1.0f);
}
