#include "modulation/ModulationManager.h"

#include "modulation/PinComponent.h"

ModulationManager::ModulationManager (CvPluginProcessor* owner)
    : processor (owner)
{
    tempoSync.bpm = 120.0f;
    resetToDefault();
}

ModulationManager::~ModulationManager()
{
    const juce::ScopedLock lock (structureLock);

    // Input sockets of product parameters are deleted with their parameters,
    // after this manager: they must not call back into it.
    for (auto* pin : sockets)
        pin->forgetManager();

    sockets.clear();
}

bool ModulationManager::processSample (const ModulationContext*)
{
    if (loading.load())
        return false;

    const juce::ScopedTryLock lock (structureLock);

    if (! lock.isLocked())
        return false;

    for (auto* pin : sockets)
        if (pin->isInput)
            pin->value = 0.0f;

    if (++sampleCounter % controlRatePeriod != 0)
        return false;

    sampleCounter = 0;
    return true;
}

void ModulationManager::resetModulators()
{
    const juce::ScopedTryLock lock (structureLock);
    juce::ignoreUnused (lock);
}

void ModulationManager::setTempo (float bpm)
{
    tempoSync.bpm = bpm < 1.0f ? 120.0f : bpm;
}

void ModulationManager::registerPin (PinComponent* pin)
{
    const juce::ScopedLock lock (structureLock);
    sockets.add (pin);
    pin->setVisible (modulationVisible);
}

void ModulationManager::unregisterPin (PinComponent* pin)
{
    const juce::ScopedLock lock (structureLock);
    sockets.removeFirstMatchingValue (pin);
}

void ModulationManager::resetToDefault()
{
    const juce::ScopedLock lock (structureLock);
}

void ModulationManager::writeState (juce::XmlElement& state)
{
    const juce::ScopedLock lock (structureLock);

    auto* modulation = state.createNewChildElement ("modulation");
    modulation->setAttribute ("isModulationVisible", modulationVisible ? 1 : 0);
    modulation->setAttribute ("mute", muted ? 1 : 0);
    modulation->createNewChildElement ("mods");
    modulation->createNewChildElement ("connections");
}

void ModulationManager::readState (const juce::XmlElement& state)
{
    loading.store (true);

    if (auto* modulation = state.getChildByName ("modulation"))
    {
        const juce::ScopedLock lock (structureLock);
        modulationVisible = modulation->getIntAttribute ("isModulationVisible", 0) != 0;
        muted = modulation->getIntAttribute ("mute", 0) != 0;
    }

    loading.store (false);
}

void ModulationManager::updateLayout (bool)
{
}
