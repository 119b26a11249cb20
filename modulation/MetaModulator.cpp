/*
 * Passes AMP's scaled value on as the source's value, for one sample or for a whole run, and keeps
 * no signal state of its own.
 */
#include "modulation/MetaModulator.h"

#include "framework/controls/AutomatableCvSlider.h"
#include "framework/processor/CvParameter.h"
#include "modulation/ModulationSlider.h"
#include "modulation/ModulatorIcon.h"

MetaModulator::MetaModulator (ModulationManager* m, ModulationComponent* owningSlot)
    : Modulator (m, owningSlot)
{
    ampSlider->getKnob()->setDoubleClickReturnValue (true, 0.5);
    Modulator::applyColourScheme();
}

float MetaModulator::getNextValue (const ModulationContext*)
{
    return ampParameter->getScaledValue();
}

void MetaModulator::getNextValues (const ModulationContext*, int count, float* values)
{
    // The knob's socket holds still for the run, so the value does too.
    const float value = ampParameter->getScaledValue();

    for (int i = 0; i < count; ++i)
        values[i] = value;
}

void MetaModulator::writeState (juce::XmlElement& element)
{
    element.setAttribute ("type", "metamod");
    Modulator::writeState (element);
}

juce::Image MetaModulator::createIcon (juce::Colour colour)
{
    juce::Path path;
    constexpr float diameter = 45.0f;

    // addEllipse takes the top left of a circle's box, not its centre. The four outer circles
    // therefore touch and span 90 by 90, and the first one, placed at 22.5, is centred at 45, 45
    // over the point between them.
    for (const auto& corner :
         { juce::Point<float> (22.5f, 22.5f), juce::Point<float> (0.0f, 0.0f), juce::Point<float> (45.0f, 0.0f),
           juce::Point<float> (45.0f, 45.0f), juce::Point<float> (0.0f, 45.0f) })
        path.addEllipse (corner.x, corner.y, diameter, diameter);

    return ModulatorIcon::stroke (path, colour);
}
