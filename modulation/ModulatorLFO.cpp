/*
 * Turns a running 32-bit phase into modulation values and builds the knobs, toggles and trigger
 * that steer it. A run checks the trigger, reads AMP, then takes samples from the derived shape,
 * which move the phase on. updateControlRate works apart from the samples: it sets the phase
 * increment from FREQ or the tempo and shifts the phase by any change of PHASE. The toggles act
 * through a parameter and a flag: buttonClicked sets both from the button, syncControls sets the
 * flag from the parameter.
 */
#include "modulation/ModulatorLFO.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/controls/AutomatableCvSlider.h"
#include "framework/dsp/CvTempoSync.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFlatSliderLookFeel.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameterBoolean.h"
#include "gam/Scalar.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationSlider.h"
#include "modulation/PinComponent.h"
#include "modulation/Trigger.h"

#include <cstring>

namespace
{
    constexpr float frequencyDefault = 0.3688f;
    constexpr int knobWidth = 50;
    constexpr int knobRowY = 20;
    constexpr int toggleSize = 15;
    constexpr int tempoSyncToggleX = 126;
    constexpr int toggleY = 4;

    // Button artwork, black on a 200 x 200 view box, recoloured with the scheme.
    const char* const hertzSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200">
        <path d="M20 40h20v50h40v-50h20v120h-20v-50h-40v50h-20z"/>
        <path d="M115 80h70v18l-45 47h45v15h-70v-18l45-47h-45z"/></svg>)";

    const char* const notesSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200">
        <ellipse cx="55" cy="150" rx="25" ry="18"/><ellipse cx="145" cy="130" rx="25" ry="18"/>
        <path d="M72 150v-110h10v110z"/><path d="M162 130v-110h10v110z"/>
        <path d="M72 40l100-20v25l-100 20z"/></svg>)";

    const char* const plusSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200">
        <path d="M90 30h20v60h60v20h-60v60h-20v-60h-60v-20h60z"/></svg>)";

    const char* const plusMinusSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200">
        <path d="M90 20h20v40h50v20h-50v40h-20v-40h-50v-20h50z"/><path d="M40 150h120v20h-120z"/></svg>)";

    // Gives null when the text does not parse as XML, which is why applyColourScheme tests each
    // image before recolouring it.
    std::unique_ptr<juce::Drawable> drawableFromSvg (const char* svg)
    {
        if (auto xml = juce::XmlDocument::parse (svg))
            return juce::Drawable::createFromSVG (*xml);

        return nullptr;
    }

    // Serves as both directions of the mapping for PHASE and the extra knobs, whose real value is
    // the knob's own value.
    double passThrough (double x)
    {
        return x;
    }
} // namespace

// Lays the knobs out from left to right, each placed by the right edge of the one before, so they
// have to be created in this order. The images, buttons and trigger must all exist before
// applyColourScheme, which uses the buttons and the trigger without a null check.
ModulatorLFO::ModulatorLFO (ModulationManager* m, ModulationComponent* owningSlot)
    : Modulator (m, owningSlot)
{
    frequencySlider = std::make_unique<ModulationSlider> ("FREQ", juce::String(), CvMappingCurves::cubic20ToReal,
                                                          CvMappingCurves::cubic20ToNormalised, frequencyDefault,
                                                          knobWidth, this, manager);
    frequencySlider->setTopLeftPosition (ampSlider->getRight(), knobRowY);
    addAndMakeVisible (*frequencySlider);
    frequencySlider->getKnob()->setTooltip ("Frequency: Sets the frequency of this modulator. Increase the frequency "
                                            "(clockwise) for faster modulations.");

    phaseSlider = std::make_unique<ModulationSlider> ("PHASE", juce::String(), passThrough, passThrough, 0.0f,
                                                      knobWidth, this, manager);
    phaseSlider->setTopLeftPosition (frequencySlider->getRight(), knobRowY);
    addAndMakeVisible (*phaseSlider);
    phaseSlider->getKnob()->setTooltip ("Phase: Sets the phase of this modulator. When the modulator resets, it will "
                                        "reset to this phase.");

    tempoSyncParameter = std::make_unique<CvParameterBoolean> ("Tempo Sync", 1.0f, "on", "TempoSync");
    polarityParameter = std::make_unique<CvParameterBoolean> ("Uni Bi", 1.0f, "on", "UniBi");
    tempoSyncParameter->notAutomatable = true;
    polarityParameter->notAutomatable = true;

    tempoSyncButton = std::make_unique<AutomatableCvSVGButton> ("T", tempoSyncParameter.get(), manager);
    polarityButton = std::make_unique<AutomatableCvSVGButton> ("+/-", polarityParameter.get(), manager);

    for (auto* button : { tempoSyncButton.get(), polarityButton.get() })
    {
        addButton (button);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    hertzImage = drawableFromSvg (hertzSvg);
    notesImage = drawableFromSvg (notesSvg);
    plusImage = drawableFromSvg (plusSvg);
    plusMinusImage = drawableFromSvg (plusMinusSvg);

    trigger_ = std::make_unique<Trigger> (this);
    addAndMakeVisible (*trigger_);
    trigger_->setTopLeftPosition (7, knobRowY);

    tempoSyncButton->setBounds (tempoSyncToggleX, toggleY, toggleSize, toggleSize);
    // With a margin of 3 this comes to x = 126 + 15 + 9 = 150.
    polarityButton->setBounds (tempoSyncToggleX + toggleSize + 3 * margin, toggleY, toggleSize, toggleSize);

    applyColourScheme();

    // The flags are the source here: buttons and parameters are brought into line with them. No
    // notification is sent, so buttonClicked does not run during construction.
    tempoSyncButton->setToggleState (isTempoSync(), juce::dontSendNotification);
    polarityButton->setToggleState (isBipolar(), juce::dontSendNotification);
    tempoSyncButton->setTooltip ("Tempo Sync");
    polarityButton->setTooltip ("Enable Bipolar Mode");
    tempoSyncParameter->setValue (isTempoSync() ? 1.0f : 0.0f);
    polarityParameter->setValue (isBipolar() ? 1.0f : 0.0f);

    trigger_->setTooltipEverywhere ("Trigger: This trigger will reset the phase of the LFO. It will trigger if the "
                                    "input goes positive or if you click the associated button.");
    trigger_->getPin().setParameterName ("ResetTrigger");

    // Sizes the panel for a type without an extra knob. A type that adds one calls finishLayout
    // again with that knob.
    finishLayout (*phaseSlider);
}

// The body runs while the buttons and the trigger still exist. The trigger lets go of the
// look-and-feel here because it came from the manager and is not owned by this object.
ModulatorLFO::~ModulatorLFO()
{
    tempoSyncButton->removeListener (this);
    polarityButton->removeListener (this);
    trigger_->setLookAndFeel (nullptr);
}

ModulationSlider* ModulatorLFO::addExtraKnob (std::unique_ptr<ModulationSlider>& holder, const juce::String& name,
                                              float defaultValue, const juce::String& tooltip)
{
    // Looked up before the new slider is made, so it cannot turn out to be the new knob itself.
    auto* previous = sliders.getLast();

    holder = std::make_unique<ModulationSlider> (name, juce::String(), passThrough, passThrough, defaultValue,
                                                 knobWidth, this, manager);
    holder->setTopLeftPosition (previous->getRight(), knobRowY);
    addAndMakeVisible (*holder);
    // The asynchronous notification reaches listeners from the message loop later, not while the
    // derived constructor is still running.
    holder->getKnob()->setValue (defaultValue, juce::sendNotificationAsync);
    holder->getKnob()->setDoubleClickReturnValue (true, defaultValue);
    holder->getKnob()->setTooltip (tooltip);
    return holder.get();
}

// Only the width follows the last knob; the height stays. The scheme is applied again so that this
// pass also takes place after an extra knob has been added.
void ModulatorLFO::finishLayout (const ModulationSlider& lastKnob)
{
    setSize (lastKnob.getRight() + margin, getHeight());
    applyColourScheme();
}

//==============================================================================
uint32_t ModulatorLFO::phaseFor (double cycleFraction) noexcept
{
    // A cycle is 2^32 units, so 0.25 stands for 0x40000000. updatePhaseOffset also passes negative
    // fractions: -0.25 corresponds to 0xC0000000, which, added with wrap-around, moves a phase
    // back by a quarter cycle.
    return gam::round32 (cycleFraction * gam::phaseUnitsPerCycle);
}

float ModulatorLFO::getNextValue (const ModulationContext*)
{
    // A rising trigger restarts the phase on this very sample.
    trigger_->checkInput();

    const float amplitude = ampParameter->getScaledValue();
    return amplitude * (isBipolar() ? getBipolarSample() : getUnipolarSample());
}

void ModulatorLFO::getNextValues (const ModulationContext*, int count, float* values)
{
    // The trigger's socket holds still for the run: only its first check can fire.
    trigger_->checkInput();

    // Read once, so one amplitude holds for the whole run, whereas getNextValue reads it anew for
    // each sample.
    const float amplitude = ampParameter->getScaledValue();
    getSamples (values, count, isBipolar());

    for (int i = 0; i < count; ++i)
        values[i] = amplitude * values[i];
}

// For callers that need just the final value of a run. On the short path only values[count - 1] is
// written and the earlier elements keep what they held. count must be at least 1, since that
// element is written unconditionally.
void ModulatorLFO::getLastOfNextValues (const ModulationContext* contexts, int count, float* values)
{
    if (! shapesFromPhaseAlone())
    {
        Modulator::getLastOfNextValues (contexts, count, values);
        return;
    }

    // Has to precede the skip: a restart sets the phase that the skipped samples are counted from.
    trigger_->checkInput();

    // The phase wraps as it would over the skipped samples, one increment
    // each (unsigned arithmetic is exact modulo the cycle).
    const float amplitude = ampParameter->getScaledValue();
    // For count = 5 the phase moves on by four increments and the one sample taken below adds the
    // fifth, leaving the phase where five single samples would.
    accumulator.setPhaseUnits (accumulator.getPhaseUnits() + accumulator.getIncrement() * (uint32_t) (count - 1));
    getSamples (values + count - 1, 1, isBipolar());
    values[count - 1] = amplitude * values[count - 1];
}

void ModulatorLFO::getSamples (float* samples, int count, bool asBipolar)
{
    for (int i = 0; i < count; ++i)
        samples[i] = asBipolar ? getBipolarSample() : getUnipolarSample();
}

// PHASE belongs here because resetPhase reads it when the trigger fires in the middle of a pass.
// phaseSlider is null until the constructor has made it, and a query before then gets false. The
// const_cast only serves the lookup; the pin is not changed.
bool ModulatorLFO::readsEveryPass (const PinComponent* socket) const
{
    if (socket == PinComponent::of (ampParameter->getInputPin())
        || triggerPins.contains (const_cast<PinComponent*> (socket)))
        return true;

    return phaseSlider != nullptr && socket == PinComponent::of (phaseSlider->getParameter()->getInputPin());
}

void ModulatorLFO::updateFrequency()
{
    auto* frequency = frequencySlider->getParameter();
    float hz = 0.0f;

    if (isTempoSync())
    {
        // The cast truncates: the default knob value 0.3688 gives 7.376 and so division 7, and
        // only a full 1.0 reaches division 20.
        const int division = (int) (frequency->getModulatedValue() * 20.0f);
        hz = manager->getTempoSync()->getFrequencyForDivision (division);
    }
    else
    {
        hz = frequency->getScaledValue();
    }

    // Runs on every tick, yet the increment is computed again only if the rate or the conversion
    // factor has moved, or the increment was changed elsewhere.
    setFrequencyOnce (accumulator, hz, rateMemo);
}

void ModulatorLFO::setFrequencyOnce (gam::Accum& phase, float hz, RateMemo& memo) noexcept
{
    const float stored = phase.getFrequency();

    // Compares the bits of the rate, not its value, so a NaN that is already stored counts as
    // unchanged. The other two tests catch a new hertz-to-increment factor and an increment set by
    // someone else, either of which makes the memo stale.
    if (std::memcmp (&hz, &stored, sizeof (float)) == 0 && phase.getHzToIncrement() == memo.hzToIncrement
        && phase.getIncrement() == memo.increment)
        return;

    phase.setFrequency (hz);
    memo.hzToIncrement = phase.getHzToIncrement();
    memo.increment = phase.getIncrement();
}

// Works on the difference from the last value seen: PHASE going from 0.25 to 0.5 adds a quarter
// cycle to wherever the LFO is. lastPhase must be updated along with the shift, or the next tick
// would add it again.
void ModulatorLFO::updatePhaseOffset()
{
    const float phase = phaseSlider->getParameter()->getModulatedValue();

    if (phase == lastPhase)
        return;

    // A PHASE change shifts a running LFO by the change; it does not restart it.
    const float change = phase - lastPhase;
    accumulator.setPhaseUnits (accumulator.getPhaseUnits() + phaseFor ((double) change));
    lastPhase = phase;
}

void ModulatorLFO::updateControlRate()
{
    updateFrequency();
    updatePhaseOffset();
}

// Sets the phase outright from PHASE, unlike updatePhaseOffset, which moves it relative to its
// present position.
void ModulatorLFO::resetPhase()
{
    accumulator.setPhaseUnits (phaseFor (phaseSlider->getParameter()->getModulatedValue()));
}

void ModulatorLFO::trigger (juce::Component*)
{
    resetPhase();
}

//==============================================================================
void ModulatorLFO::writeState (juce::XmlElement& element)
{
    // This is the key that ModulatorTypes::findIdForKey matches on loading.
    element.setAttribute ("type", getTypeKey());
    Modulator::writeState (element);
}

// Takes the flags from the parameters, any non-zero value meaning on. This is the reverse of the
// constructor, where the parameters follow the flags.
void ModulatorLFO::syncControls()
{
    Modulator::syncControls();
    setTempoSync (tempoSyncParameter->getValue() != 0.0f);
    setBipolar (polarityParameter->getValue() != 0.0f);
}

void ModulatorLFO::buttonClicked (juce::Button* button)
{
    if (button == tempoSyncButton.get())
    {
        const bool on = tempoSyncButton->getToggleState();
        tempoSyncParameter->setValueAndForward (on ? 1.0f : 0.0f);
        setTempoSync (on);
    }
    else if (button == polarityButton.get())
    {
        const bool on = polarityButton->getToggleState();
        polarityParameter->setValueAndForward (on ? 1.0f : 0.0f);
        setBipolar (on);
    }
}

void ModulatorLFO::sliderValueChanged (juce::Slider*)
{
    // At once, rather than at the next control-rate tick.
    const ModulationManager::ScopedStructureChange change (*manager);
    // Whichever knob moved, the whole control-rate update runs; the parts whose input did not
    // change return early.
    updateControlRate();
}

void ModulatorLFO::setMinimized (bool shouldBeMinimized)
{
    Modulator::setMinimized (shouldBeMinimized);
    trigger_->setTopLeftPosition (shouldBeMinimized ? 3 : 7, trigger_->getY());
}

// Recolouring searches the artwork for the colour it was last given. It starts as black, and after
// a change to white the next call has to look for white, so lastImageColour is stored at the end.
// Without a scheme the text colour falls back to white.
void ModulatorLFO::applyColourScheme()
{
    Modulator::applyColourScheme();

    auto* scheme = manager->getColourScheme();
    const auto colour = scheme != nullptr ? scheme->getTextColour() : juce::Colours::white;

    for (auto* image : { hertzImage.get(), notesImage.get(), plusImage.get(), plusMinusImage.get() })
        if (image != nullptr)
            image->replaceColour (lastImageColour, colour);

    // Follows the recolouring so that the buttons are handed the images in their new colour.
    updateButtonImages();

    trigger_->setColour (colour);
    trigger_->setLookAndFeel (manager->getKnobLookAndFeel());
    lastImageColour = colour;
}

// The first image is for the off state and the fifth for the on state: notes while the rate
// follows the tempo, plus-minus in bipolar mode.
void ModulatorLFO::updateButtonImages()
{
    tempoSyncButton->setImages (hertzImage.get(), nullptr, nullptr, nullptr, notesImage.get());
    polarityButton->setImages (plusImage.get(), nullptr, nullptr, nullptr, plusMinusImage.get());
    tempoSyncButton->repaint();
    polarityButton->repaint();
}
