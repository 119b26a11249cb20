#include "modulation/InputFollowerModulator.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/controls/AutomatableCvSlider.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameterBoolean.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationSlider.h"
#include "modulation/ModulatorIcon.h"
#include "modulation/PinComponent.h"

#include <algorithm>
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

InputFollowerModulator::ContextSample InputFollowerModulator::getFollowedSample() const noexcept
{
    switch (getSource())
    {
        case Source::sidechain:
            return &ModulationContext::followerInput;
        case Source::gainReduction:
            return &ModulationContext::gainReduction;
        case Source::input:
            break;
    }

    return &ModulationContext::input;
}

template <int lanes>
void InputFollowerModulator::follow (InputFollowerModulator* const* followers, const ModulationContext* contexts,
                                     int count, float* const* values) noexcept
{
    constexpr auto size = (std::size_t) lanes;
    ContextSample sample[size];
    float scale[size];
    double k[size], rest[size], level[size], magnitude[size];

    for (int f = 0; f < lanes; ++f)
    {
        const auto& follower = *followers[f];
        sample[f] = follower.getFollowedSample();
        // AMP's socket holds still for the run.
        scale[f] = follower.ampParameter->getScaledValue() * follower.levelGain();
        k[f] = follower.meter.getCoefficient();
        rest[f] = 1.0 - k[f];
        level[f] = follower.meter.getLevel();
        magnitude[f] = follower.meter.getLastInput();
    }

    // The followers of a rack mostly follow the same sample: each sample
    // followed is made a magnitude once per stretch, not once per follower,
    // which leaves the followers' loop little but the levels' steps.
    constexpr int maxStretch = 64;
    ContextSample followed[size];
    int source[size];
    int numFollowed = 0;

    for (int f = 0; f < lanes; ++f)
    {
        source[f] = 0;

        while (source[f] < numFollowed && followed[source[f]] != sample[f])
            ++source[f];

        if (source[f] == numFollowed)
            followed[numFollowed++] = sample[f];
    }

    for (int start = 0; start < count; start += maxStretch)
    {
        const int n = std::min (maxStretch, count - start);
        const auto* stretch = contexts + start;
        double magnitudes[size][maxStretch];

        for (int s = 0; s < numFollowed; ++s)
        {
            const auto member = followed[s];

            for (int i = 0; i < n; ++i)
            {
                const double m = std::abs ((double) (stretch[i].*member));

                // A sample that is not finite counts as silence: it would hold
                // the level there until the next restart.
                magnitudes[s][i] = m <= std::numeric_limits<double>::max() ? m : 0.0;
            }
        }

        for (int i = 0; i < n; ++i)
        {
            for (int f = 0; f < lanes; ++f)
            {
                magnitude[f] = magnitudes[source[f]][i];

                // The meter's step, with the new magnitude's share worked out
                // beside the level's own chain, which then takes one multiply
                // and one add. Both sides are worked out and one kept, which
                // leaves the compiler free to select rather than branch.
                const double stepped = level[f] * k[f] + magnitude[f] * rest[f];
                level[f] = std::abs (level[f] - magnitude[f]) < 1.0e-6 ? magnitude[f] : stepped;

                values[f][start + i] = scale[f] * (float) (level[f] < levelFloor ? levelFloor : level[f]);
            }
        }
    }

    for (int f = 0; f < lanes; ++f)
    {
        followers[f]->meter.setTrackedState (level[f], magnitude[f]);
        followers[f]->lastValue = values[f][count - 1];
    }
}

void InputFollowerModulator::getNextValues (const ModulationContext* contexts, int count, float* values)
{
    if (count <= 0)
        return;

    InputFollowerModulator* self = this;
    follow<1> (&self, contexts, count, &values);
}

void InputFollowerModulator::followSideBySide (Modulator* const* group, int groupSize,
                                               const ModulationContext* contexts, int count, float* const* values)
{
    if (count <= 0)
        return;

    // Each level waits for its own last step; several chains in one loop
    // fill that wait with the others' steps. The group goes in loops of
    // nearly equal width (six as three and three), since a narrow loop waits.
    const int numLoops = (groupSize + maxLanes - 1) / maxLanes;

    for (int first = 0, loop = 0; first < groupSize; ++loop)
    {
        const int lanes = (groupSize - first) / (numLoops - loop);
        InputFollowerModulator* followers[maxLanes];

        for (int f = 0; f < lanes; ++f)
            followers[f] = static_cast<InputFollowerModulator*> (group[first + f]);

        switch (lanes)
        {
            case 1:
                follow<1> (followers, contexts, count, values + first);
                break;
            case 2:
                follow<2> (followers, contexts, count, values + first);
                break;
            case 3:
                follow<3> (followers, contexts, count, values + first);
                break;
            default:
                follow<maxLanes> (followers, contexts, count, values + first);
                break;
        }

        first += lanes;
    }
}

bool InputFollowerModulator::readsEveryPass (const PinComponent* socket) const
{
    return socket == PinComponent::of (ampParameter->getInputPin());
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
    if (! available && sidechainButton->getToggleState())
        sidechainButton->setToggleState (false, juce::sendNotificationSync);
}

bool InputFollowerModulator::takeSidechainReport()
{
    if (sidechainButton == nullptr || manager == nullptr || ! manager->hasSidechainReport())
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

    for (auto* image : { inputImage.get(), sidechainImage.get() })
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
