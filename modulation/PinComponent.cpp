#include "modulation/PinComponent.h"

#include "modulation/ModulationManager.h"

PinComponent::PinComponent (ModulationManager* m, bool input, bool trigger)
    : isInput (input), isTrigger (trigger), manager (m)
{
    if (manager != nullptr)
        manager->registerPin (this);
}

PinComponent::~PinComponent()
{
    if (manager != nullptr)
        manager->unregisterPin (this);
}
