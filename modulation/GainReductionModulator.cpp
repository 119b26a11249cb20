/*
 * Adapts the input follower by hiding its Sidechain button, at construction and again after each
 * fold or unfold, and by flipping its icon.
 */
#include "modulation/GainReductionModulator.h"

#include "framework/controls/AutomatableCvSVGButton.h"
#include "modulation/ModulationSlider.h"

GainReductionModulator::GainReductionModulator (ModulationManager* m, ModulationComponent* owningSlot)
    : InputFollowerModulator (m, owningSlot)
{
    if (auto* button = getSidechainButton())
        button->setVisible (false);

    // The base may have sized the panel to the hidden button, so it is made to end just after
    // SMOOTH.
    setSize (getSmoothSlider()->getRight() + 3, getHeight());
}

void GainReductionModulator::setMinimized (bool shouldBeMinimized)
{
    InputFollowerModulator::setMinimized (shouldBeMinimized);

    if (auto* button = getSidechainButton())
        button->setVisible (false);
}

juce::Image GainReductionModulator::createIcon (juce::Colour colour)
{
    // The follower's curve upside down: reduction grows downwards.
    return envelopeIcon (colour, 20.0f, 1.0f);
}
