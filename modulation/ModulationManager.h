#pragma once

#include "framework/dsp/CvTempoSync.h"
#include "modulation/ModulationContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class CvPluginProcessor;
class CvColourScheme;
class PinComponent;

// The hub of the modulation system: it knows every socket, runs the
// per-sample modulation pass and tells the product when to re-read its
// parameters, and it writes and reads the "modulation" part of the state.
class ModulationManager : public juce::Component
{
public:
    explicit ModulationManager (CvPluginProcessor* processor);
    ~ModulationManager() override;

    // Audio thread.
    bool processSample (const ModulationContext* context);
    void resetModulators();
    void setTempo (float bpm);
    void setSidechainAvailable (bool available) { sidechainAvailable.store (available); }

    // Message thread.
    void registerPin (PinComponent* pin);
    void unregisterPin (PinComponent* pin);
    void resetToDefault();
    void writeState (juce::XmlElement& state);
    void readState (const juce::XmlElement& state);
    void updateLayout (bool force);

    CvPluginProcessor* getProcessor() const noexcept { return processor; }
    CvColourScheme* getColourScheme() const noexcept { return colourScheme; }
    void setColourScheme (CvColourScheme* scheme) noexcept { colourScheme = scheme; }
    CvTempoSync* getTempoSync() noexcept { return &tempoSync; }
    const juce::Array<PinComponent*>& getSockets() const noexcept { return sockets; }
    bool isMuted() const noexcept { return muted; }
    void setMuted (bool shouldMute) noexcept { muted = shouldMute; }
    bool isModulationVisible() const noexcept { return modulationVisible; }
    juce::CriticalSection& getStructureLock() noexcept { return structureLock; }

private:
    CvPluginProcessor* processor;
    juce::Array<PinComponent*> sockets;
    CvColourScheme* colourScheme = nullptr;
    CvTempoSync tempoSync;
    bool modulationVisible = false;
    bool muted = false;
    int sampleCounter = 0;
    int controlRatePeriod = 100;
    std::atomic<bool> loading { false };
    std::atomic<bool> sidechainAvailable { false };
    juce::CriticalSection structureLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationManager)
};
