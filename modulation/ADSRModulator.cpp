#include "modulation/ADSRModulator.h"

#include "framework/controls/AutomatableCvSlider.h"
#include "framework/lookandfeel/CvFlatSliderLookFeel.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvNumberText.h"
#include "framework/processor/CvParameter.h"
#include "gam/Domain.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationSlider.h"
#include "modulation/ModulationStateValues.h"
#include "modulation/ModulatorIcon.h"

namespace
{
    constexpr float durationDefault = 0.5f;
    constexpr int knobWidth = 50;
    constexpr int knobRowY = 20;
    constexpr int margin = 5;
    constexpr int panelHeight = 60;
    const juce::Rectangle<int> triggerColumnBounds (5, 25, 11, 50);
    const juce::Rectangle<int> editorBounds (17, 25, 160, 50);
    // What readState finds for an entry without a value.
    constexpr double absentValue = -999.0;

    struct EnvelopeParameterRow
    {
        CvADSRComponent::Parameter place;
        const char* xmlName;
        const char* name;
        float defaultValue;
        double (*toReal) (double);
        double (*toNormalised) (double);
    };

    // Lengths are fractions of DUR; the decay and release curves turn the
    // other way round from the attack's, so that a handle dragged down bends
    // every segment the same way on screen.
    const EnvelopeParameterRow envelopeRows[] = {
        { CvADSRComponent::attack, "Attack", "Attack", 0.25f, CvMappingCurves::passThrough,
          CvMappingCurves::passThrough },
        { CvADSRComponent::attackCurve, "Attack_Curve", "Attack Curve", 0.5f, CvMappingCurves::envelopeRisingToReal,
          CvMappingCurves::envelopeRisingToNormalised },
        { CvADSRComponent::decay, "Decay", "Decay", 0.15f, CvMappingCurves::passThrough, CvMappingCurves::passThrough },
        { CvADSRComponent::decayCurve, "Decay_Curve", "Decay Curve", 0.5f, CvMappingCurves::envelopeFallingToReal,
          CvMappingCurves::envelopeFallingToNormalised },
        { CvADSRComponent::sustain, "Sustain", "Sustain", 0.5f, CvMappingCurves::passThrough,
          CvMappingCurves::passThrough },
        { CvADSRComponent::release, "Release", "Release", 0.25f, CvMappingCurves::passThrough,
          CvMappingCurves::passThrough },
        { CvADSRComponent::releaseCurve, "Release_Curve", "Release Curve", 0.5f, CvMappingCurves::envelopeFallingToReal,
          CvMappingCurves::envelopeFallingToNormalised },
    };
} // namespace

ADSRModulator::ADSRModulator (ModulationManager* m, ModulationComponent* owningSlot)
    : Modulator (m, owningSlot),
      triggerColumn (this)
{
    // The envelope's output is not scaled by AMP, so the knob leaves the
    // panel; it stays in the knob list and the saved state.
    removeChildComponent (ampSlider.get());

    for (const auto& row : envelopeRows)
    {
        auto parameter = std::make_unique<CvParameter> (row.name, row.defaultValue, row.toReal, row.toNormalised,
                                                        juce::String(), row.xmlName);
        parameter->notAutomatable = true;
        editor.setParameter (row.place, parameter.get());
        envelopeParameters[(size_t) row.place] = std::move (parameter);
    }

    // The trigger button takes its colour from the knobs' look, as the LFOs' triggers do.
    triggerColumn.setLookAndFeel (manager->getKnobLookAndFeel());
    addAndMakeVisible (triggerColumn);
    triggerColumn.setBounds (triggerColumnBounds);
    addAndMakeVisible (editor);
    editor.setBounds (editorBounds);
    editor.timerCallback();

    durationSlider = std::make_unique<ModulationSlider> ("DUR", juce::String(), CvMappingCurves::timesFourToReal,
                                                         CvMappingCurves::timesFourToNormalised, durationDefault,
                                                         knobWidth, this, manager);
    durationSlider->setTopLeftPosition (editor.getRight(), knobRowY);
    durationSlider->getKnob()->setValue (durationDefault, juce::dontSendNotification);
    durationSlider->getKnob()->setDoubleClickReturnValue (true, durationDefault);
    addAndMakeVisible (*durationSlider);

    setSize (durationSlider->getRight() + margin, panelHeight);
    Modulator::applyColourScheme();

    // The display ticks with the rest of the panel rather than on a timer of its own.
    editor.stopTimer();
    manager->getPanelClock().add (*this);
}

ADSRModulator::~ADSRModulator()
{
    manager->getPanelClock().remove (*this);
    editor.stopTimer();
    triggerColumn.stopTimer();
    triggerColumn.setLookAndFeel (nullptr);
}

//==============================================================================
float ADSRModulator::getNextValue (const ModulationContext* context)
{
    triggerColumn.process (context);

    // The gate closes by itself once the hold is over, unless a note holds it.
    if (! triggerColumn.isGateHeldByMidi() && holdCount >= holdLength && ! envelope.isReleased())
        releaseGate();

    if (holdCount >= 0 && holdCount < holdLength)
        ++holdCount;
    else if (envelope.isReleased())
        holdCount = envelope.isDone() ? -1 : holdCount + 1;
    else if (envelope.isDone())
        holdCount = -1;

    shownHoldCount.store (holdCount, std::memory_order_relaxed);
    return envelope.next();
}

bool ADSRModulator::startRun (const ModulationContext* contexts, int count)
{
    if (triggerColumn.getMidiParameter().getScaledValue() > 0.0f)
        for (int i = 0; i < count; ++i)
            if (contexts[i].midiBuffer != nullptr)
                return false;

    triggerColumn.process (contexts);
    return true;
}

int ADSRModulator::renderUntilCurve (float* values, int& at, int count) noexcept
{
    // What getNextValue does sample by sample, a stretch at a time: within a
    // stretch the hold counter only counts, or only follows the envelope.
    while (at < count)
    {
        if (! triggerColumn.isGateHeldByMidi() && holdCount >= holdLength && ! envelope.isReleased())
            releaseGate();

        int length = count - at;
        const bool holding = holdCount >= 0 && holdCount < holdLength;

        if (holding)
            length = juce::jmin (length, holdLength - holdCount);

        if (const int onCurve = juce::jmin (length, envelope.getCurveSamplesLeft()); onCurve > 0)
            return onCurve;

        // Between segments a sample starts the next; a held level fills the stretch.
        if (! envelope.isDone() && ! envelope.isSustaining())
            length = 1;

        if (holding)
        {
            envelope.render (values + at, length);
            holdCount += length;
        }
        else
        {
            const bool released = envelope.isReleased();
            const bool doneWithin = envelope.render (values + at, length) < length;

            if (doneWithin)
                holdCount = -1;
            else if (released)
                holdCount += length;
        }

        at += length;
    }

    return 0;
}

void ADSRModulator::tookCurveSamples (int n) noexcept
{
    // A curve is never done within it, so only holding or a release counts.
    if ((holdCount >= 0 && holdCount < holdLength) || envelope.isReleased())
        holdCount += n;
}

void ADSRModulator::getNextValues (const ModulationContext* contexts, int count, float* values)
{
    Modulator* self = this;
    renderSideBySide (&self, 1, contexts, count, &values);
}

void ADSRModulator::renderSideBySide (Modulator* const* group, int groupSize, const ModulationContext* contexts,
                                      int count, float* const* values)
{
    for (int first = 0; first < groupSize; first += maxSideBySide)
    {
        const int size = juce::jmin (maxSideBySide, groupSize - first);
        ADSRModulator* lanes[maxSideBySide];
        float* laneValues[maxSideBySide];
        int at[maxSideBySide];
        int numLanes = 0;

        for (int m = first; m < first + size; ++m)
        {
            auto* modulator = static_cast<ADSRModulator*> (group[m]);

            // Notes may fall on any sample of the run: those runs go sample by sample.
            if (! modulator->startRun (contexts, count))
            {
                modulator->Modulator::getNextValues (contexts, count, values[m]);
                continue;
            }

            lanes[numLanes] = modulator;
            laneValues[numLanes] = values[m];
            at[numLanes++] = 0;
        }

        // Each envelope renders what it does off its curves on its own; the
        // stretches on curves go side by side, as long as the shortest.
        for (;;)
        {
            gam::ADSR* envelopes[maxSideBySide];
            float* outs[maxSideBySide];
            int onCurve[maxSideBySide];
            int numOnCurve = 0, length = count;

            for (int l = 0; l < numLanes; ++l)
            {
                if (const int n = lanes[l]->renderUntilCurve (laneValues[l], at[l], count); n > 0)
                {
                    envelopes[numOnCurve] = &lanes[l]->envelope;
                    outs[numOnCurve] = laneValues[l] + at[l];
                    onCurve[numOnCurve++] = l;
                    length = juce::jmin (length, n);
                }
            }

            if (numOnCurve == 0)
                break;

            gam::ADSR::renderCurves (envelopes, outs, numOnCurve, length);

            for (int c = 0; c < numOnCurve; ++c)
            {
                lanes[onCurve[c]]->tookCurveSamples (length);
                at[onCurve[c]] += length;
            }
        }

        for (int l = 0; l < numLanes; ++l)
            lanes[l]->shownHoldCount.store (lanes[l]->holdCount, std::memory_order_relaxed);
    }
}

bool ADSRModulator::readsEveryPass (const PinComponent* socket) const
{
    return socket == &triggerColumn.getPin();
}

void ADSRModulator::updateControlRate()
{
    const float duration = durationSlider->getParameter()->getScaledValue();
    auto real = [this] (CvADSRComponent::Parameter which)
    { return envelopeParameters[(size_t) which]->getScaledValue(); };

    const float releaseSeconds = real (CvADSRComponent::release) * duration;

    // New lengths and curvatures wait for the next segment; a new sustain
    // level shows at once.
    envelope.setLengths (real (CvADSRComponent::attack) * duration, real (CvADSRComponent::decay) * duration,
                         releaseSeconds);
    envelope.setCurvatures (real (CvADSRComponent::attackCurve), real (CvADSRComponent::decayCurve),
                            real (CvADSRComponent::releaseCurve));
    envelope.setSustain (real (CvADSRComponent::sustain) * envelope.getLevel (1));

    const auto holdSamples = (double) (duration - releaseSeconds) * gam::Domain::getSampleRate();
    holdLength = holdSamples > 0.0 ? (int) juce::jmin (holdSamples, 2147483647.0) : 0;
}

void ADSRModulator::trigger (juce::Component*)
{
    envelope.softRestart();
    holdCount = 0;
    shownHoldCount.store (holdCount, std::memory_order_relaxed);
}

void ADSRModulator::releaseGate()
{
    envelope.release();
    holdCount = holdLength;
}

//==============================================================================
void ADSRModulator::panelTick()
{
    triggerColumn.showFiredLight();

    const float duration = durationSlider->getParameter()->getScaledValue();
    const auto count = (float) shownHoldCount.load (std::memory_order_relaxed);
    const auto rate = (float) gam::Domain::getSampleRate();

    editor.setPlaybackPosition (duration > 0.0f && rate > 0.0f ? count / rate / duration : 0.0f);

    if (editor.isShowing())
        editor.timerCallback();
}

void ADSRModulator::setMinimized (bool shouldBeMinimized)
{
    Modulator::setMinimized (shouldBeMinimized);

    // The narrow strip has no room for the envelope.
    editor.setVisible (! shouldBeMinimized);
}

//==============================================================================
void ADSRModulator::writeState (juce::XmlElement& element)
{
    element.setAttribute ("type", "adsrmod");

    auto* list = element.createNewChildElement ("adsrParams");

    for (const auto& parameter : envelopeParameters)
    {
        auto* entry = list->createNewChildElement ("adsrParam");
        entry->setAttribute ("name", parameter->xmlName);
        entry->setAttribute ("value", CvNumberText::stateNumber (parameter->getValue()));
        entry->setAttribute ("scaledValue", CvNumberText::stateNumber (parameter->getScaledValue (true)));
    }

    Modulator::writeState (element);
}

void ADSRModulator::readState (const juce::XmlElement& element)
{
    if (auto* list = element.getChildByName ("adsrParams"))
    {
        for (const auto& parameter : envelopeParameters)
        {
            auto* entry = list->getChildByAttribute ("name", parameter->xmlName);

            if (entry == nullptr)
                continue;

            // The parameter clamps the value to 0..1; one that is not finite counts as absent.
            const auto value = ModulationStateValues::readNumber (*entry, "value", absentValue);

            if (value != absentValue)
                parameter->setValue ((float) value);
        }
    }

    Modulator::readState (element);
    editor.timerCallback();

    // The envelope takes its settings at once: a trigger that is already
    // high fires on the first pass, before any control-rate tick.
    const ModulationManager::ScopedStructureChange change (*manager);
    updateControlRate();
}

void ADSRModulator::sliderValueChanged (juce::Slider*)
{
    // At once, rather than at the next control-rate tick.
    const ModulationManager::ScopedStructureChange change (*manager);
    updateControlRate();
}

juce::Image ADSRModulator::createIcon (juce::Colour colour)
{
    juce::Path path;
    path.startNewSubPath (0.0f, 50.0f);
    path.quadraticTo (10.0f, 50.0f, 20.0f, 0.0f);
    path.quadraticTo (30.0f, 17.5f, 40.0f, 17.5f);
    path.lineTo (80.0f, 17.5f);
    path.quadraticTo (90.0f, 50.0f, 100.0f, 50.0f);
    return ModulatorIcon::stroke (path, colour);
}
