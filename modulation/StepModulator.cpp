/*
 * Turns a row of drawn bars into a modulation signal. A clock running at the LFO's rate moves the
 * multi slider on by one step per cycle; the bar it lands on becomes currentStepValue, and the
 * smoother glides towards that value sample by sample. nextStepValue works one sample at a time
 * and getSamples in whole stretches, both on the same clock, slider and smoother, so either can
 * carry on where the other stopped. updateControlRate feeds the knobs into these parts, while
 * triggers, resets and loaded state change the step and then call takeCurrentStep so that the
 * glide's target follows.
 */
#include "modulation/StepModulator.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFlatComboBoxLookFeel.h"
#include "framework/lookandfeel/CvFlatSliderLookFeel.h"
#include "framework/processor/CvNumberText.h"
#include "framework/processor/CvParameter.h"
#include "modulation/ModulationComponent.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationSlider.h"
#include "modulation/ModulationStateValues.h"
#include "modulation/ModulatorIcon.h"
#include "modulation/MultiSlider.h"
#include "modulation/Trigger.h"

#include <algorithm>
#include <cstdint>

namespace
{
    constexpr int knobRowY = 20;
    // A Trigger is 14 wide, so each pair of positions puts the two triggers edge to edge: 7 + 14 =
    // 21 here, and 3 + 14 = 17 when minimized.
    constexpr int incrementTriggerX = 7;
    constexpr int resetTriggerX = 21;
    constexpr int minimizedIncrementTriggerX = 3;
    constexpr int minimizedResetTriggerX = 17;
    constexpr int barsY = 3;
    constexpr int selectorGap = 9;
    constexpr int selectorWidth = 90;
    constexpr int selectorHeight = 17;

    // The position in this list plus one is the item id, which goes unchanged to
    // MultiSlider::setMovement and into the saved state, so reordering the names would change what
    // they select.
    const char* const movementNames[] = { "Forward", "Reverse", "Ping Pong 1", "Ping Pong 2", "Random" };
} // namespace

StepModulator::StepModulator (ModulationManager* m, ModulationComponent* owningSlot)
    : ModulatorLFO (m, owningSlot)
{
    // The clock, not a phase, decides where the sequence is.
    sliders.removeFirstMatchingValue (phaseSlider.get());
    // The slider must be out of the sliders list before it is destroyed, because layOutKnobRow
    // walks that list and would reach a dead pointer.
    removeChildComponent (phaseSlider.get());
    phaseSlider.reset();

    resetTrigger = std::make_unique<Trigger> (this);
    addAndMakeVisible (*resetTrigger);
    resetTrigger->setTopLeftPosition (resetTriggerX, knobRowY);
    resetTrigger->setLabelText ("R");

    auto& incrementTrigger = getTrigger();
    incrementTrigger.setTooltipEverywhere ("Trigger: This trigger will move the sequencer forward one step. It will "
                                           "trigger if the input goes positive or if you click the associated button.");
    resetTrigger->setTooltipEverywhere ("Reset: This trigger will immediately reset the sequencer to the step selected "
                                        "by the START control. It will trigger if the input goes positive or if you "
                                        "click the associated button.");
    incrementTrigger.getPin().setParameterName ("IncrementTrigger");
    resetTrigger->getPin().setParameterName ("ResetTrigger");

    addExtraKnob (lengthSlider, "LENGTH", 1.0f,
                  "Length: This control determines how many active steps are available in the sequence, from 1 to 16.");
    addExtraKnob (startSlider, "START", 0.0f,
                  "Start: This control determines which step of the sequence is the starting step. This step is "
                  "selected when playback restarts or when a trigger is received on the reset input.");
    addExtraKnob (slewSlider, "SLEW", 0.0f,
                  "Slew: This control determines how quickly the sequencer transitions between steps. With no slew, "
                  "the new step is reached immediately. As you increase slew, you will hear a more prominent slide "
                  "between values.");
    layOutKnobRow();

    multiSlider = std::make_unique<MultiSlider> (manager != nullptr ? &manager->getPanelClock() : nullptr);
    // The bars start where the SLEW knob ends, so the knob row has to be laid out before this.
    multiSlider->setTopLeftPosition (slewSlider->getRight(), barsY);
    addAndMakeVisible (*multiSlider);

    // Ids start at 1 because a ComboBox keeps 0 for "nothing selected".
    for (int i = 0; i < (int) std::size (movementNames); ++i)
        movementSelector.addItem (movementNames[i], i + 1);

    movementSelector.setSelectedId (MultiSlider::forward, juce::dontSendNotification);
    movementSelector.setEditableText (false);
    movementSelector.setJustificationType (juce::Justification::centred);
    movementSelector.setLookAndFeel (manager->getComboLookAndFeel());
    movementSelector.addListener (this);
    movementSelector.setBounds (getPolarityButton()->getRight() + selectorGap, barsY, selectorWidth, selectorHeight);
    addAndMakeVisible (movementSelector);

    setSize (multiSlider->getRight() + margin, getHeight());
    applyColourScheme();

    // The first step sounds from the start, as the display shows it.
    takeCurrentStep();
    smoother.current = smoother.target;
}

StepModulator::~StepModulator()
{
    // The look and feel comes from the manager, so the controls let go of it before they are
    // destroyed themselves.
    movementSelector.removeListener (this);
    movementSelector.setLookAndFeel (nullptr);
    resetTrigger->setLookAndFeel (nullptr);
}

void StepModulator::layOutKnobRow()
{
    // The first knob starts at the reset trigger's right edge, 21 + 14 = 35 in the full layout,
    // and each later one follows the widths before it. setMinimized therefore has to move the
    // trigger back before it calls this.
    int x = resetTrigger->getRight();

    for (auto* slider : sliders)
    {
        slider->setTopLeftPosition (x, slider->getY());
        x += slider->getWidth();
    }
}

//==============================================================================
float StepModulator::nextStepValue() noexcept
{
    // A step each time the clock passes the end of its cycle.
    if (clock.cycle())
    {
        // The step is taken before the smoother runs, so the sample on which the clock wraps
        // already belongs to the glide towards the new bar. getSamples keeps the same order.
        multiSlider->advance();
        currentStepValue = multiSlider->getCurrentValue();
    }

    smoother.target = currentStepValue;
    return (float) smoother.getNextValue();
}

void StepModulator::glide (float* samples, int count, float offset) noexcept
{
    smoother.target = currentStepValue;

    for (int i = 0; i < count; ++i)
    {
        // Once the glide has arrived every later sample is the same: the
        // rest of the stretch is one value.
        if (smoother.isStandingStill())
        {
            std::fill (samples + i, samples + count, (float) smoother.current - offset);
            return;
        }

        samples[i] = (float) smoother.getNextValue() - offset;
    }
}

void StepModulator::getSamples (float* samples, int count, bool asBipolar)
{
    // Bars hold 0..1, so taking off a half centres the signal on zero, as getBipolarSample does.
    const float offset = asBipolar ? 0.5f : 0.0f;
    const uint32_t increment = clock.getIncrement();

    // Past half a cycle per sample the clock's wrap test is no longer one
    // crossing of the cycle's end: sample by sample then.
    if (increment == 0 || increment >= 0x80000000u)
    {
        // A standing clock also has to come this way, because the stretch length below is a
        // division by the increment.
        for (int i = 0; i < count; ++i)
            samples[i] = nextStepValue() - offset;

        return;
    }

    // The same samples as nextStepValue gives one by one, in stretches
    // between the clock's steps: the step lands on the sample whose advance
    // takes the phase past the cycle's end.
    constexpr uint64_t cycle = 0x100000000ull;
    uint32_t phase = clock.getPhaseUnits();

    for (int i = 0; i < count;)
    {
        // Samples until the phase reaches the cycle's end, rounded up. With phase 0xC0000000 and
        // increment 0x20000000, 0x40000000 units are left, which gives 2: one more sample of the
        // present step, then the step itself. The sum needs 64 bits because cycle does not fit in
        // 32. The phase is below cycle, so the result is at least 1 and the loop moves on in every
        // round.
        const uint64_t untilStep = (cycle - phase + increment - 1) / increment;

        if (untilStep > (uint64_t) (count - i))
        {
            // No step falls in what is left of the buffer. When untilStep equals the remaining
            // count, the step still belongs to this call and lands on its last sample.
            glide (samples + i, count - i, offset);
            phase += increment * (uint32_t) (count - i);
            break;
        }

        // This is 0 when the very next sample is the step; glide then writes nothing.
        const int before = (int) untilStep - 1;
        glide (samples + i, before, offset);
        // The 32-bit sum drops the full cycle and keeps the remainder, so the steps do not drift:
        // from 0xF0000000 with increment 0x20000000, one sample leads to 0x10000000.
        phase += increment * (uint32_t) untilStep;
        i += before;

        multiSlider->advance();
        currentStepValue = multiSlider->getCurrentValue();
        glide (samples + i, 1, offset);
        ++i;
    }

    // Hands the phase back, so that the next call goes on from here, whether it works by stretch
    // or by sample.
    clock.setPhaseUnits (phase);
}

float StepModulator::getNextValue (const ModulationContext* context)
{
    // Reset before increment: both on one sample leave the sequence one step past START.
    resetTrigger->checkInput();
    return ModulatorLFO::getNextValue (context);
}

void StepModulator::getNextValues (const ModulationContext* contexts, int count, float* values)
{
    // One look at the reset socket serves all count samples, so a reset acts before the first of
    // them.
    resetTrigger->checkInput();
    ModulatorLFO::getNextValues (contexts, count, values);
}

void StepModulator::updateControlRate()
{
    // Comes first, because the clock below takes its rate from the accumulator.
    updateFrequency();

    multiSlider->setBipolar (isBipolar());

    // START counts from 1 and the slider from 0, and the cast drops a fraction: 5.0 gives 4 and
    // 5.7 gives 4 as well. The jmax keeps a value below 1 from becoming a negative step.
    const int first = (int) (startSlider->getParameter()->getScaledValue() - 1.0f);
    multiSlider->setStart (juce::jmax (0, first));
    multiSlider->setLength ((int) lengthSlider->getParameter()->getScaledValue());

    setFrequencyOnce (clock, accumulator.getFrequency(), clockMemo);

    // 99 % of a step change within SLEW seconds; the smoother keeps that
    // time across a change of sample rate.
    const double slewSeconds = slewSlider->getParameter()->getScaledValue();

    // The time is set only when it differs from the one the smoother has, so a steady SLEW costs
    // one comparison.
    if (slewSeconds != smoother.timeSeconds)
        smoother.setTime (slewSeconds);
}

void StepModulator::takeCurrentStep() noexcept
{
    // Only the target moves, so the output slides to the new step. Callers that want a jump, such
    // as resetPhase and readState, set current to the target afterwards.
    currentStepValue = multiSlider->getCurrentValue();
    smoother.target = currentStepValue;
}

void StepModulator::resetPhase()
{
    // With the clock back at 0 the first step lasts a full cycle. The slider's reset has to come
    // before takeCurrentStep, which reads the bar the slider is on.
    accumulator.setPhaseUnits (0);
    clock.setPhaseUnits (0);
    multiSlider->reset();

    // No glide: the sequence starts on its value.
    takeCurrentStep();
    smoother.current = smoother.target;
}

void StepModulator::trigger (juce::Component* source)
{
    // The source tells the two triggers apart, and any other source leaves the sequence as it is.
    // Neither branch touches the clock, so the next clocked step comes when it would have come
    // anyway.
    if (source == trigger_.get())
        multiSlider->advance();
    else if (source == resetTrigger.get())
        multiSlider->reset();
    else
        return;

    // The glide, if any, leads there.
    takeCurrentStep();
}

void StepModulator::setBipolar (bool shouldBeBipolar)
{
    Modulator::setBipolar (shouldBeBipolar);

    // The pointer is null until the constructor has built the slider; updateControlRate passes the
    // polarity on again later.
    if (multiSlider != nullptr)
        multiSlider->setBipolar (shouldBeBipolar);
}

void StepModulator::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &movementSelector || movementSelector.getSelectedId() <= 0)
        return;

    // The sequence is the pass's; wait for its sample to end.
    const ModulationManager::ScopedStructureChange change (*manager);
    multiSlider->setMovement (movementSelector.getSelectedId());
}

//==============================================================================
void StepModulator::writeState (juce::XmlElement& element)
{
    ModulatorLFO::writeState (element);

    juce::StringArray texts;

    for (const float value : multiSlider->getValues())
        texts.add (CvNumberText::plain (value));

    auto* settings = element.createNewChildElement ("sequencerSettings");
    settings->setAttribute ("values", texts.joinIntoString (", "));
    // Saved as the item id, which starts at 1, so readState can take 0 as "no movement stored".
    settings->setAttribute ("movementType", movementSelector.getSelectedId());
}

void StepModulator::readState (const juce::XmlElement& element)
{
    ModulatorLFO::readState (element);

    const ModulationManager::ScopedStructureChange change (*manager);

    if (auto* settings = element.getChildByName ("sequencerSettings"))
    {
        juce::StringArray texts;
        texts.addTokens (settings->getStringAttribute ("values"), ",", "\"");

        // Bar by bar: a value outside 0..1 (or not finite) leaves its bar as it
        // is; a short list leaves the bars after it, a long one is cut.
        for (int i = 0; i < juce::jmin (texts.size(), MultiSlider::numBars); ++i)
        {
            // The trim removes the blank that writeState puts after each comma. Text that is not a
            // number reads as 0, so "0.5, , 1.5, 0.25" sets the first bar to 0.5 and the second to
            // 0, leaves the third alone and sets the fourth to 0.25.
            const double value = texts[i].trim().getDoubleValue();

            if (value >= 0.0 && value <= 1.0)
                multiSlider->setValue (i, (float) value);
        }

        const int movement = ModulationStateValues::readIndex (*settings, "movementType", 0);

        if (movement > 0)
        {
            multiSlider->setMovement (movement);
            // Without a notification comboBoxChanged does not run, which would start a second
            // structure change inside this one.
            movementSelector.setSelectedId (movement, juce::dontSendNotification);
        }
    }

    // A loaded sequence sounds its present step at once.
    takeCurrentStep();
    smoother.current = smoother.target;
}

//==============================================================================
void StepModulator::setMinimized (bool shouldBeMinimized)
{
    ModulatorLFO::setMinimized (shouldBeMinimized);

    getTrigger().setTopLeftPosition (shouldBeMinimized ? minimizedIncrementTriggerX : incrementTriggerX,
                                     getTrigger().getY());
    // Takes the increment trigger's y, so the two stay level.
    resetTrigger->setTopLeftPosition (shouldBeMinimized ? minimizedResetTriggerX : resetTriggerX, getTrigger().getY());

    if (! shouldBeMinimized)
        layOutKnobRow();

    movementSelector.setVisible (! shouldBeMinimized);
}

void StepModulator::applyColourScheme()
{
    ModulatorLFO::applyColourScheme();

    // The base's constructor gets here before this type's parts exist.
    if (multiSlider == nullptr || resetTrigger == nullptr)
        return;

    auto* scheme = manager->getColourScheme();
    // Without a scheme the trigger falls back to white, and the bars and the selector keep the
    // colours they have.
    resetTrigger->setColour (scheme != nullptr ? scheme->getTextColour() : juce::Colours::white);
    resetTrigger->setLookAndFeel (manager->getKnobLookAndFeel());

    if (scheme == nullptr)
        return;

    multiSlider->setColour (MultiSlider::barColourId, scheme->getForegroundColour());

    if (slot != nullptr)
        multiSlider->setColour (MultiSlider::currentBarColourId, slot->getColour());

    movementSelector.setColour (juce::ComboBox::textColourId, scheme->getTextColour());
    movementSelector.setColour (juce::ComboBox::arrowColourId, scheme->getTextColour());
}

juce::Image StepModulator::createIcon (juce::Colour colour)
{
    // Three columns on a baseline at y = 80, with y growing downwards: their tops at 60, 30 and 0
    // make them 20, 50 and 80 high.
    const float points[][2] = { { 0, 80 },  { 0, 60 },  { 33, 60 }, { 33, 80 }, { 33, 30 },
                                { 66, 30 }, { 66, 80 }, { 66, 0 },  { 100, 0 }, { 100, 80 } };

    juce::Path path;
    path.startNewSubPath (points[0][0], points[0][1]);

    for (size_t i = 1; i < std::size (points); ++i)
        path.lineTo (points[i][0], points[i][1]);

    return ModulatorIcon::stroke (path, colour);
}
