#pragma once

namespace juce
{
    class MidiBuffer;
}

// The per-sample record a product builds for the modulation pass.
struct ModulationContext
{
    float input = 0.0f;
    float followerInput = 0.0f;
    float gainReduction = 0.0f;
    // The note messages that arrive with this pass, read by note-triggered
    // modulators; null when there are none (neither product passes notes).
    juce::MidiBuffer* midiBuffer = nullptr;
};
