/*
 * Supplies what the modulator types share: runs built from getNextValue, the minimized layout,
 * state by name, and controls that follow their parameters. Columns add themselves to the slider
 * list while they are constructed, and layout, saving and syncControls walk it in that order.
 * Loading passes the saved lists to the controls, which pick out their own entries. Afterwards
 * syncControls brings knobs and buttons to whatever their parameters hold, without notifying
 * listeners, so a refresh does not write back.
 */
#include "modulation/Modulator.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "framework/controls/AutomatableCvSlider.h"
#include "framework/controls/CvParameterLabel.h"
#include "framework/lookandfeel/CvFlatSliderLookFeel.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvNumberText.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvParameterModulationFrequency.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationSlider.h"
#include "modulation/PinComponent.h"

#include <cmath>

namespace
{
    constexpr float ampDefault = 0.625f;
    constexpr double ampSilent = 0.5;
    constexpr int knobWidth = 50;
    constexpr int knobRowY = 20;
    constexpr int expandedKnobX = 18;
    constexpr int triggerColumnWidth = 14;

    // A knob or button follows its parameter only when they differ noticeably,
    // so an idle panel does not repaint.
    constexpr double followTolerance = 0.01;

    // Writes the attributes that ModulationSlider::readState relies on: "name" to find the entry
    // and "value", the normalised number, to restore it. "automationIndex" is left out for an
    // unlinked parameter, so its absence means there is no link.
    void writeParameterEntry (juce::XmlElement& entry, const CvParameter& parameter)
    {
        entry.setAttribute ("name", parameter.xmlName);
        entry.setAttribute ("value", CvNumberText::stateNumber (parameter.getValue()));
        entry.setAttribute ("scaledValue", CvNumberText::stateNumber (parameter.getScaledValue (true)));

        if (parameter.modulationSlot != nullptr)
            entry.setAttribute ("automationIndex", parameter.modulationSlot->slotIndex);
    }
} // namespace

Modulator::Modulator (ModulationManager* m, ModulationComponent* owningSlot)
    : manager (m),
      slot (owningSlot)
{
    setSize (100, 20);

    // The column calls addSlider on this object from its constructor, so AMP becomes the first
    // entry of the list, ahead of the knobs the types add.
    ampSlider =
        std::make_unique<ModulationSlider> ("AMP", juce::String(), CvMappingCurves::bipolarToReal,
                                            CvMappingCurves::bipolarToNormalised, ampDefault, knobWidth, this, manager);
    ampParameter = ampSlider->getParameter();

    // Double-click silences the modulator rather than returning to the default.
    ampSlider->getKnob()->setDoubleClickReturnValue (true, ampSilent);
    ampSlider->setTopLeftPosition (expandedKnobX, knobRowY);
    addAndMakeVisible (*ampSlider);
    ampSlider->getKnob()->setTooltip ("Amplitude: Sets the maximum amplitude of every output on this modulator. "
                                      "At 12 o'clock, the outputs will be silent.");

    // Sized once for the largest number of outputs, so the pass can index them without allocating.
    outputValues.assign (maxFixedOutputs, 0.0f);
    outputNames.assign (maxFixedOutputs, juce::String());
}

// The types' own knobs are gone by now; the lists must not be walked here.
Modulator::~Modulator() = default;

// The first exact match, or nullptr, which callers must expect: a type need not have the knob they
// ask for.
ModulationSlider* Modulator::findSlider (const juce::String& xmlName) const
{
    for (auto* slider : sliders)
        if (slider->getParameter()->xmlName == xmlName)
            return slider;

    return nullptr;
}

//==============================================================================
void Modulator::getNextValues (const ModulationContext* contexts, int count, float* values)
{
    // Strictly in order, since a type may carry state from one sample to the next.
    for (int i = 0; i < count; ++i)
        values[i] = getNextValue (contexts + i);
}

void Modulator::getLastOfNextValues (const ModulationContext* contexts, int count, float* values)
{
    // Filling in the other values too is allowed, and it leaves the modulator's state where the
    // whole run would.
    getNextValues (contexts, count, values);
}

void Modulator::getNextOutputValues (const ModulationContext* contexts, int count, float* values,
                                     float* const* outputRuns)
{
    // Capped because outputValues has maxFixedOutputs entries, whatever a type reports.
    const int numOutputs = juce::jmin (getFixedOutputCount(), (int) maxFixedOutputs);

    for (int i = 0; i < count; ++i)
    {
        values[i] = getNextValue (contexts + i);

        // Copied before the next getNextValue, which may overwrite outputValues.
        for (int j = 0; j < numOutputs; ++j)
            outputRuns[j][i] = outputValues[(size_t) j];
    }
}

bool Modulator::readsEveryPass (const PinComponent*) const
{
    // The cautious answer: a type has to override this to have a socket treated as read at control
    // rate.
    return true;
}

//==============================================================================
void Modulator::setMinimized (bool shouldBeMinimized)
{
    // Also protects the stored size: a second minimizing call would otherwise record the narrow
    // width as the normal one.
    if (shouldBeMinimized == minimized)
        return;

    if (shouldBeMinimized)
        setNormalSize ((float) getWidth(), (float) getHeight());

    minimized = shouldBeMinimized;

    // Minimized, each trigger keeps a narrow column at the left.
    int x = minimized ? 3 + triggerColumnWidth * triggerPins.size() : expandedKnobX;

    // With two trigger sockets the first column starts at 3 + 14 * 2 = 31. Widths are read after
    // setMinimized, so x advances by the size the column has just taken.
    for (auto* slider : sliders)
    {
        slider->setMinimized (minimized);
        slider->setTopLeftPosition (x, slider->getY());
        x += slider->getWidth();
    }

    for (auto* button : buttons)
        button->setVisible (! minimized);

    // The minimized width follows from where the last column ended, plus a margin of 7; the
    // expanded width is the one recorded above.
    setSize (minimized ? x + 7 : (int) normalWidth, getHeight());
}

void Modulator::setTempoSync (bool on)
{
    if (on == isTempoSync())
        return;

    // Relaxed order is enough, as the flag stands alone and announces no other data to the pass.
    tempoSync.store (on, std::memory_order_relaxed);

    if (auto* slider = findSlider ("FREQ"))
    {
        // The parameter holds its own copy of the flag, and it has to change before the text below
        // is made from the parameter.
        if (auto* frequency = dynamic_cast<CvParameterModulationFrequency*> (slider->getParameter()))
            frequency->tempoSyncEnabled.store (on ? 1 : 0);

        slider->getValueLabel()->setText (slider->getParameter()->getCurrentText (3), juce::dontSendNotification);
    }
}

//==============================================================================
void Modulator::writeState (juce::XmlElement& element)
{
    writeControls (element);
}

void Modulator::writeControls (juce::XmlElement& element)
{
    auto* sliderList = element.createNewChildElement ("sliders");

    for (auto* slider : sliders)
        writeParameterEntry (*sliderList->createNewChildElement ("slider"), *slider->getParameter());

    auto* buttonList = element.createNewChildElement ("buttons");

    // Buttons without a parameter have no value to save and get no entry.
    for (auto* button : buttons)
        if (button->parameter != nullptr)
            writeParameterEntry (*buttonList->createNewChildElement ("button"), *button->parameter);
}

void Modulator::readState (const juce::XmlElement& element)
{
    // Matched by name, not position: this is what carries values across a
    // change of type.
    if (auto* sliderList = element.getChildByName ("sliders"))
        for (auto* slider : sliders)
            slider->readState (*sliderList);

    if (auto* buttonList = element.getChildByName ("buttons"))
        for (auto* button : buttons)
            button->loadFromXml (*buttonList);
}

void Modulator::applyColourScheme()
{
    for (auto* slider : sliders)
    {
        // Set on the column, from which the knob inherits it unless it has a look of its own. This
        // happens even when there is no colour scheme.
        if (slider == ampSlider.get())
            slider->setLookAndFeel (manager->getAmpKnobLookAndFeel());
        else
            slider->setLookAndFeel (manager->getKnobLookAndFeel());

        if (auto* scheme = manager->getColourScheme())
            slider->applyColourScheme (scheme);
    }
}

void Modulator::syncControls()
{
    for (auto* slider : sliders)
    {
        auto* knob = slider->getKnob();

        // A knob held by the mouse is left alone, so the refresh does not pull it away from the
        // user.
        if (knob->isMouseButtonDown())
            continue;

        auto* parameter = slider->getParameter();

        // A knob at 0.50 stays put for a parameter at 0.505 but follows one at 0.52.
        if (std::abs (knob->getValue() - (double) parameter->getValue()) > followTolerance)
        {
            // Silent, because a notification would send the value back through sliderValueChanged
            // as if the user had moved the knob.
            knob->setValue (parameter->getValue(), juce::dontSendNotification);
            slider->getValueLabel()->setText (parameter->getCurrentText (3), juce::dontSendNotification);
        }

        // A modulated knob shows its modulated position on every refresh, and
        // once more when the modulation returns to exactly 0.
        if (auto* pin = parameter->getInputPin())
        {
            // Taken on its own line: inside the condition, || would skip the call while the value
            // is not 0.
            const bool refreshRequested = pin->takeRefreshRequest();

            if (pin->getValue() != 0.0f || refreshRequested)
                knob->repaint();
        }
    }

    for (auto* button : buttons)
    {
        if (button->isMouseButtonDown() || button->parameter == nullptr)
            continue;

        // Whatever is not exactly 0 counts as on.
        const bool on = button->parameter->getValue() != 0.0f;

        if (button->getToggleState() != on)
            button->setToggleState (on, juce::dontSendNotification);
    }
}

//==============================================================================
void Modulator::sliderDragStarted (juce::Slider* slider)
{
    // A linked parameter brackets the drag with a begin and an end on its automation slot, so the
    // two handlers must stay a pair. Knobs without a link need neither.
    if (auto* knob = dynamic_cast<CvSlider*> (slider))
        if (knob->parameter != nullptr && knob->parameter->modulationSlot != nullptr)
            knob->parameter->modulationSlot->beginChangeGesture();
}

void Modulator::sliderDragEnded (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<CvSlider*> (slider))
        if (knob->parameter != nullptr && knob->parameter->modulationSlot != nullptr)
            knob->parameter->modulationSlot->endChangeGesture();
}
