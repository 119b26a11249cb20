#pragma once

#include "framework/processor/ModulationContext.h"

#include <juce_core/juce_core.h>

#include <memory>

class CvColourScheme;
class CvModulationPanel;
class CvModulationSocket;

// The modulation manager as the processor uses it: the per-sample pass, the
// "modulation" part of the state, and the sockets of modulatable parameters.
// The modulation system implements it (ModulationManager). The product makes
// its manager before CvPluginProcessor::initialise and hands it to the
// processor, which owns it and deletes it before anything else it owns.
class CvModulationManager
{
public:
    virtual ~CvModulationManager() = default;

    //==============================================================================
    // Audio thread; none of these waits.
    // One pass; true when it ends a control-rate period, after which the
    // product re-reads its parameters.
    virtual bool processSample (const ModulationContext* context) = 0;
    // count passes, contexts[i] for the i-th; count is at most getPassesUntilTick().
    virtual bool processSamples (const ModulationContext* contexts, int count) = 0;
    virtual int getPassesUntilTick() const noexcept = 0;
    // Whether a modulator reads the contexts; when none does they may be left unfilled.
    virtual bool readsContext() const noexcept = 0;
    virtual void resetModulators() = 0;
    virtual void setTempo (float bpm) = 0;
    // Held on the message thread by every change of what the pass walks; the
    // audio thread only ever tries it.
    virtual juce::CriticalSection& getStructureLock() noexcept = 0;

    //==============================================================================
    // A new input socket for the parameter of that XML name, registered with
    // the manager, placed on its control as the two fractions say.
    virtual std::unique_ptr<CvModulationSocket> createInputSocket (const juce::String& key, float placementX,
                                                                   float placementY) = 0;

    //==============================================================================
    // State. Any thread but the audio thread.
    virtual void writeState (juce::XmlElement& state) = 0;
    // Host thread: a state was just set and is on its way to readState; until
    // then writeState answers with its rack.
    virtual void setPendingState (const juce::XmlElement& state) = 0;
    // The rack was replaced otherwise ("Reset to Defaults"): nothing is pending.
    virtual void clearPendingState() = 0;
    // Message thread.
    virtual void readState (const juce::XmlElement& state) = 0;
    virtual void resetToDefault() = 0;
    // Lays the panel out again (force: even when its visibility has not changed).
    virtual void updateLayout (bool force) = 0;

    //==============================================================================
    // The processor's colour scheme, for the panel; not owned.
    virtual void setColourScheme (CvColourScheme* scheme) noexcept = 0;
    // The panel an open editor shows over its whole area; it lives as long as the manager.
    virtual CvModulationPanel& getPanel() noexcept = 0;
};
