/*
 * Builds one knob column of a modulator panel and keeps its parameter, knob and value text in
 * step. The constructor makes the parameter and its socket first, then the knob on top of them,
 * and registers the column with its modulator. A move of the knob reaches sliderValueChanged,
 * which writes the parameter and then takes the text from it. readState goes the other way, from a
 * saved entry to knob and parameter, and ends with the automation link. Minimizing moves the
 * socket from the knob to the column itself, and expanding hands it back.
 */
#include "modulation/ModulationSlider.h"

#include "framework/controls/AutomatableCvSlider.h"
#include "framework/controls/CvParameterLabel.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameterModulationAmp.h"
#include "framework/processor/CvParameterModulationFrequency.h"
#include "framework/processor/CvParameterModulationPhase.h"
#include "framework/processor/CvParameterModulationStepSequencerLength.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationStateValues.h"
#include "modulation/Modulator.h"
#include "modulation/PinComponent.h"

namespace
{
    // Normalised defaults; for these three parameters they take the place of the caller's
    // defaultNormalised.
    constexpr float frequencyDefault = 0.3688f;
    constexpr float ampDefault = 0.625f;
    constexpr float phaseDefault = 0.0f;
    constexpr float labelFontHeight = 12.0f;
    constexpr int minimizedColumnWidth = 14;
    // Modulator passes the same length, as a plain 3, when it refreshes these labels, so the two
    // must change together.
    constexpr int valueTextLength = 3;
    // What readState finds when a knob's entry has no value.
    constexpr double absentValue = -999.0;

    // The name chooses the kind of parameter: rates know about tempo sync,
    // amplitudes and phases have their own texts and defaults.
    std::unique_ptr<CvParameter> createParameter (const juce::String& name, const juce::String& unit,
                                                  CvParameter::Mapping toReal, CvParameter::Mapping toNormalised,
                                                  float defaultNormalised, Modulator* modulator,
                                                  ModulationManager* manager)
    {
        // The sync flag is read once, here; later changes arrive through Modulator::setTempoSync,
        // which finds the parameter by this name. Without a modulator it starts as 0.
        if (name == "FREQ")
            return std::make_unique<CvParameterModulationFrequency> (
                name, frequencyDefault, std::move (toReal), std::move (toNormalised), unit, name,
                modulator != nullptr && modulator->isTempoSync() ? 1 : 0,
                manager != nullptr ? manager->getTempoSync() : nullptr);

        // Amplitudes and phases bring their own mappings and unit, so the caller's are not passed
        // on.
        if (name == "AMP")
            return std::make_unique<CvParameterModulationAmp> (ampDefault);

        if (name == "PHASE")
            return std::make_unique<CvParameterModulationPhase> (phaseDefault);

        // These keep the caller's default but not its mappings or unit.
        if (name == "LENGTH" || name == "START")
            return std::make_unique<CvParameterModulationStepSequencerLength> (name, defaultNormalised);

        // A name not matched above is no error: it gets a plain parameter with whatever the caller
        // passed.
        return std::make_unique<CvParameter> (name, defaultNormalised, std::move (toReal), std::move (toNormalised),
                                              unit, name);
    }

    void styleLabel (juce::Label& label)
    {
        label.setFont (juce::Font (labelFontHeight));
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
        label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    }
}

ModulationSlider::ModulationSlider (const juce::String& name, const juce::String& unit, CvParameter::Mapping toReal,
                                    CvParameter::Mapping toNormalised, float defaultNormalised, int width,
                                    Modulator* modulator, ModulationManager* modulationManager)
    : manager (modulationManager)
{
    // A width of 50 gives a height of 83, the fraction being cut off.
    setSize (width, (int) ((float) width * 1.67f));

    parameter = createParameter (name, unit, std::move (toReal), std::move (toNormalised), defaultNormalised, modulator,
                                 manager);
    // The socket has to exist before PinComponent::of looks it up and before the knob attaches it
    // below.
    parameter->createInputPin (manager, 0.5f, 1.0f);
    parameter->notAutomatable = true;

    if (auto* pin = PinComponent::of (parameter->getInputPin()))
        pin->isModulatorControl = true;

    const auto labelHeight = (int) ((float) width * 0.2f);

    nameLabel = std::make_unique<juce::Label> (name + " name", name);
    styleLabel (*nameLabel);
    nameLabel->setBounds (3, 3, width - 6, labelHeight);
    addAndMakeVisible (*nameLabel);

    // Added without being shown: the first letter replaces the full name while the column is
    // minimized.
    initialLabel = std::make_unique<juce::Label> (name + " initial", name.substring (0, 1));
    styleLabel (*initialLabel);
    initialLabel->setBounds (nameLabel->getBounds());
    addChildComponent (*initialLabel);

    knob = std::make_unique<AutomatableCvSlider> (name, parameter.get(), manager);
    // The knob works in normalised values, and the interval of 0 leaves it without steps. Real
    // units appear in the text, which comes from the parameter.
    knob->setRange (0.0, 1.0, 0.0);
    knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 60, 20);
    knob->setColour (juce::Slider::thumbColourId, juce::Colour (0xff7272ff));
    knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x7f000000));
    knob->setValue (parameter->getValue(), juce::dontSendNotification);
    knob->attachModulationPin (parameter->getInputPin());

    // JUCE calls the listener added last first: this column sets the
    // parameter before the modulator reacts to the move.
    if (modulator != nullptr)
        knob->addListener (modulator);

    knob->addListener (this);

    // With a width of 50 the knob is 35 wide and sits 7 from the left. The name label ends at 3 +
    // 10 = 13, so the knob covers 13 to 48 and the value text starts at 48.
    const auto knobSize = (int) ((float) width * 0.7f);
    knob->setBounds ((int) ((float) (width - knobSize) * 0.5f), nameLabel->getBottom(), knobSize, knobSize);
    addAndMakeVisible (*knob);

    valueLabel = std::make_unique<CvParameterLabel> (name, name);
    styleLabel (*valueLabel);
    valueLabel->setBounds (2, knob->getBottom(), width - 6, labelHeight);
    valueLabel->parameter = parameter.get();
    showValueText();
    addAndMakeVisible (*valueLabel);

    // The modulator stores a plain pointer and takes no ownership. Columns are laid out and saved
    // in the order in which they are constructed.
    if (modulator != nullptr)
        modulator->addSlider (this);

    // A starting choice that the modulator may replace, as it does for its AMP knob.
    knob->setDoubleClickReturnValue (true, parameter->getDefaultValue());

    setNormalSize ((float) getWidth(), (float) getHeight());
    setMinimizedSize ((float) minimizedColumnWidth, (float) getHeight());
}

ModulationSlider::~ModulationSlider()
{
    knob->removeListener (this);
    knob->setLookAndFeel (nullptr);

    // The knob goes before its parameter, which still owns the socket the
    // knob shows.
    valueLabel.reset();
    knob.reset();
}

void ModulationSlider::setMinimized (bool shouldBeMinimized)
{
    // A repeated call changes nothing, so the socket is not moved twice.
    if (shouldBeMinimized == isMinimized())
        return;

    CvMinimizableComponent::setMinimized (shouldBeMinimized);

    auto* pin = PinComponent::of (parameter->getInputPin());

    if (shouldBeMinimized)
    {
        nameLabel->setVisible (false);
        knob->setVisible (false);
        valueLabel->setVisible (false);

        // pin->getY() counts from the knob, so it may be added to the knob's y just while the knob
        // is the parent. A knob at 13 with its socket at 30 puts the socket at 43 in the column.
        if (pin != nullptr && pin->getParentComponent() == knob.get())
        {
            // The socket stays reachable for cables at the column's left edge.
            const auto pinY = knob->getY() + pin->getY();
            // Visibility is carried across the change of parent, so a hidden socket stays hidden.
            const auto wasVisible = pin->isVisible();
            addChildComponent (*pin);
            pin->setVisible (wasVisible);
            pin->setTopLeftPosition (0, pinY);
            // The letter ends where the socket begins: a socket at 43 puts the label at 35 to 43.
            initialLabel->setBounds (-4, pinY - 8, 24, 8);
        }

        initialLabel->setVisible (true);
    }
    else
    {
        nameLabel->setVisible (true);
        initialLabel->setVisible (false);

        if (pin != nullptr)
            knob->attachModulationPin (pin);

        // The knob's bounds have not changed, so JUCE would not call this by itself. It lets the
        // knob lay itself out again now that the socket is attached to it.
        knob->resized();
        knob->setVisible (true);
        valueLabel->setVisible (true);
    }
}

void ModulationSlider::readState (const juce::XmlElement& sliders)
{
    auto* entry = sliders.getChildByAttribute ("name", parameter->xmlName);

    // A state without this name leaves value and link as they are.
    if (entry == nullptr)
        return;

    // An infinite or NaN value also comes back as absentValue. The value then stays, but the link
    // below is still restored.
    const auto value = ModulationStateValues::readNumber (*entry, "value", absentValue);

    if (value != absentValue)
    {
        // Clamped before it becomes a float: a huge value would turn infinite
        // and be refused by the parameter while the knob shows the clamp.
        const auto clamped = juce::jlimit (0.0, 1.0, value);
        // Listeners hear of this later, from the message loop, and the text follows then. The
        // parameter is set directly below so that it holds the new value as soon as readState
        // returns. A stored 1.7 becomes 1.0 in both.
        knob->setValue (clamped, juce::sendNotificationAsync);
        parameter->setValue ((float) clamped);
    }

    if (manager != nullptr)
        manager->restoreAutomationLink (parameter.get(), *entry);
}

void ModulationSlider::applyColourScheme (const CvColourScheme* scheme)
{
    if (scheme == nullptr)
        return;

    // The cast gives the list a single pointer type, which its deduction needs.
    for (auto* label : { nameLabel.get(), initialLabel.get(), static_cast<juce::Label*> (valueLabel.get()) })
    {
        label->setColour (juce::Label::textColourId, scheme->getTextColour());
        label->setColour (juce::Label::textWhenEditingColourId, scheme->getTextColour());
    }
}

void ModulationSlider::sliderValueChanged (juce::Slider* slider)
{
    if (slider != knob.get())
        return;

    // The parameter goes first, because the text is made from its current value.
    parameter->setValueFromKnob ((float) knob->getValue());
    showValueText();
}

void ModulationSlider::showValueText()
{
    valueLabel->setText (parameter->getCurrentText (valueTextLength), juce::dontSendNotification);
}

//==============================================================================
ModulationThreshSlider::ModulationThreshSlider (const juce::String& name, const juce::String& unit,
                                                Modulator* modulator, ModulationManager* modulationManager)
    : ModulationSlider (name, unit, CvMappingCurves::passThrough, CvMappingCurves::passThrough, 0.5f, 10, modulator,
                        modulationManager)
{
    // The base constructor derived a height of 16 from the width of 10; the sizes it recorded are
    // replaced along with the bounds.
    setSize (10, 50);
    setNormalSize (10.0f, 50.0f);
    setMinimizedSize ((float) minimizedColumnWidth, 50.0f);
    knob->setSliderStyle (juce::Slider::LinearBarVertical);

    if (auto* pin = PinComponent::of (parameter->getInputPin()))
        pin->setPlacement (-1.0f, 0.0f);

    // The labels leave the display but still exist: showValueText, setMinimized and
    // applyColourScheme in the base go on using them.
    removeChildComponent (valueLabel.get());
    removeChildComponent (nameLabel.get());
    knob->setBounds (0, 0, 10, 50);
    repaint();
}
