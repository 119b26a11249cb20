/*
 * Ties a socket to its manager: both constructors register it, the destructor unregisters it, and
 * a press, drag and release on it become the start, moves and end of one cable drag. Each use of
 * the manager is behind a null test, since forgetManager() can clear the pointer while the socket
 * lives on.
 */
#include "modulation/PinComponent.h"

#include "framework/lookandfeel/CvColourScheme.h"
#include "modulation/ModulationManager.h"

namespace
{
    constexpr int socketSize = 16;
}

PinComponent::PinComponent (ModulationManager* m, ModulationComponent* slot)
    : isInput (false),
      isTrigger (false),
      manager (m),
      ownerSlot (slot)
{
    setSize (socketSize, socketSize);

    if (manager != nullptr)
        manager->registerPin (this);
}

PinComponent::PinComponent (ModulationManager* m, bool input, bool trigger)
    : isInput (input),
      isTrigger (trigger),
      manager (m),
      ownerSlot (nullptr)
{
    setSize (socketSize, socketSize);

    if (manager != nullptr)
        manager->registerPin (this);
}

PinComponent::~PinComponent()
{
    // The manager also drops every cable that still ends here, so no cable
    // outlives a socket it refers to.
    if (manager != nullptr)
        manager->unregisterPin (this);
}

void PinComponent::setSocketEnabled (bool shouldBeEnabled)
{
    // exchange() hands back the old state, so setting the state already held notes no reading
    // change; the repaint below happens either way.
    if (socketEnabled.exchange (shouldBeEnabled, std::memory_order_relaxed) != shouldBeEnabled)
        noteReadingChange (readingChanges);

    repaint();
}

void PinComponent::mouseDown (const juce::MouseEvent& e)
{
    if (manager == nullptr)
        return;

    // The pressed socket goes in as the source (first) or the destination (second); the other end
    // is still open, hence null.
    if (isInput)
        manager->startCableDrag (nullptr, this, e);
    else
        manager->startCableDrag (this, nullptr, e);
}

void PinComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (manager != nullptr)
        manager->dragCable (e);
}

void PinComponent::mouseUp (const juce::MouseEvent& e)
{
    if (manager != nullptr)
        manager->endCableDrag (e);
}

void PinComponent::paint (juce::Graphics& g)
{
    // Black remains when there is no manager or no scheme to ask.
    auto ringColour = juce::Colours::black;

    if (manager != nullptr)
        if (auto* scheme = manager->getColourScheme())
            ringColour = isSocketEnabled() ? scheme->getTextColour() : scheme->getSecondaryColour();

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // At 16 by 16 the ring is 8 across with a margin of 4 all round, which leaves room for the
    // stroke's outer half.
    juce::Path ring;
    ring.addEllipse (0.25f * w, 0.25f * h, 0.5f * w, 0.5f * h);

    g.setColour (ringColour);
    g.strokePath (ring, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
