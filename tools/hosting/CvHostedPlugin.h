#pragma once

#include "tools/hosting/CvHostPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// One plug-in instance loaded through JUCE's own hosting, the path a DAW
// takes: a VST3 bundle by its path, or an LV2 plug-in by its URI. It is
// created, prepared, asked for its state and deleted on the message thread;
// processBlock and render may run on any single thread (the "audio thread").
class CvHostedPlugin
{
public:
    struct ProcessSetup
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        double tempoBpm = 120.0;
        bool playing = true;
        bool nonRealtime = false;
        std::optional<juce::AudioProcessor::BusesLayout> layout; // the plug-in's current layout when empty
    };

    // "<path>.vst3" or "lv2:<uri>". Null with a message when nothing loads.
    static std::unique_ptr<CvHostedPlugin> load (const juce::String& pluginArgument, juce::String& errorMessage,
                                                 double initialSampleRate = 48000.0, int initialBlockSize = 512);

    // Loads and prepares in one step, for tools that only need a running
    // instance. Null with a message when it does not load or refuses the layout.
    static std::unique_ptr<CvHostedPlugin> loadPrepared (const juce::String& pluginArgument, const ProcessSetup& setup,
                                                         juce::String& errorMessage);

    // loadPrepared for command-line tools: says on standard output what did
    // not load and why.
    static std::unique_ptr<CvHostedPlugin> loadPreparedOrSay (const juce::String& pluginArgument,
                                                              const ProcessSetup& setup);

    ~CvHostedPlugin();

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }
    const juce::String& getPluginArgument() const noexcept { return pluginArgument; }
    bool isVst3() const noexcept;
    // The bundle for a VST3 plug-in, else an empty file.
    juce::File getBundle() const;

    //==============================================================================
    // Applies the layout (when given), the transport and the rate and block
    // size, then prepares the plug-in. False when the layout is refused; the
    // plug-in is then left unprepared.
    bool prepare (const ProcessSetup& setup);
    void release();
    // clang-format off
    bool isPrepared() const noexcept                           { return prepared; }
    const ProcessSetup& getSetup() const noexcept              { return currentSetup; }
    CvHostPlayHead& getPlayHead() noexcept                     { return playHead; }
    // clang-format on

    // Channels of the buffer JUCE hands to processBlock: the larger of the
    // total input and output channel counts.
    int getNumBufferChannels() const;
    int getNumMainInputChannels() const;
    int getNumMainOutputChannels() const;
    int getNumSidechainChannels() const; // 0 without an enabled second input bus

    // Processes one block in place (through processBlockBypassed when
    // bypassed) and moves the play head on. Allocates nothing when the block
    // is no longer than the prepared size and the MIDI fits the reserved space.
    void processBlock (juce::AudioBuffer<float>& buffer, bool bypassed = false);
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed = false);

    // Renders the input through the main bus in blocks of the prepared size,
    // feeding the sidechain bus (when the plug-in has one) from the sidechain
    // signal or silence. Missing input channels repeat the last one. Returns
    // the main output, as long as the input.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input,
                                     const juce::AudioBuffer<float>* sidechain = nullptr, bool bypassed = false);

    // Copies one block of the sources, starting at a sample position, into
    // the bus channels of a process buffer (the others are cleared).
    void fillBlock (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& input,
                    const juce::AudioBuffer<float>* sidechain, int sourceStart) const;

    //==============================================================================
    int getNumParameters() const;
    juce::AudioProcessorParameter* getParameter (int index) const;
    // Host parameter index of the first parameter with this name, or -1.
    int findParameter (const juce::String& name) const;
    // As a host does on automation; false when the index is out of range.
    bool setParameter (int index, float normalisedValue);

    //==============================================================================
    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

    // As a host restoring a project that holds this VST3 component state.
    void setComponentState (const juce::MemoryBlock& componentState);

    // The host's state as XML: the blob unwrapped from JUCE's binary XML, or,
    // for a plug-in whose state is not XML, a "CorvaneHostRawState" element
    // holding it in base 64.
    std::unique_ptr<juce::XmlElement> getStateXml();

    // Takes what getStateXml gives, and also the plug-in's own state element
    // (as a preset file holds it), which is wrapped as the VST3 component
    // state. False when nothing could be applied, or when checkStateXml
    // finds a problem.
    bool setStateXml (const juce::XmlElement& xml);

    // What keeps a state XML from outside from being handed over, empty when
    // nothing does: a block in base 64 (the raw state, the VST3 component's
    // or controller's) whose size prefix is not a size its text can hold, or
    // a plug-in element inside that is nested too deep (CvOutsideXml).
    static juce::String checkStateXml (const juce::XmlElement& xml);

    // The plug-in's own state element, unwrapped from the VST3 component
    // state; null when the state does not hold one.
    std::unique_ptr<juce::XmlElement> getProductStateXml();

    static std::unique_ptr<juce::XmlElement> unwrapProductStateXml (const juce::XmlElement& hostState);

    // The "modulation" element of the plug-in's own state; null without one.
    std::unique_ptr<juce::XmlElement> getProductRack();

    // Puts the rack into the plug-in's own state and waits, pumping messages,
    // until the plug-in's message thread has rebuilt it (a state load rebuilds
    // the rack by a posted message). False when the state was refused or the
    // rebuild did not happen within the time given.
    bool setProductRack (const juce::XmlElement& rack, int timeoutMilliseconds = 5000);

    // Hands over the plug-in's own state elements one after another with no
    // message-loop turn between them, as a host restoring a preset and then
    // its project does, then waits, pumping messages, until the plug-in has
    // rebuilt the last rack among them. False when a state was refused or the
    // rebuild did not happen within the time given.
    bool setProductStates (const std::vector<const juce::XmlElement*>& states, int timeoutMilliseconds = 5000);

    // The VST3 component's state inside the host's state, as the component
    // wrote it; empty when the host state holds none.
    static juce::MemoryBlock getComponentState (const juce::XmlElement& hostState);
    static std::unique_ptr<juce::XmlElement> wrapProductStateXml (const juce::XmlElement& productState);
    // The host's state, as setState takes it, holding this component state.
    static juce::MemoryBlock hostStateFor (const juce::MemoryBlock& componentState);

    //==============================================================================
    // Lets the message thread deliver what plug-in and host posted (parameter
    // changes to the controller, latency changes, state messages).
    static void pumpMessages (int milliseconds);

private:
    CvHostedPlugin() = default;

    juce::String pluginArgument;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    CvHostPlayHead playHead;
    ProcessSetup currentSetup;
    bool prepared = false;
    juce::MidiBuffer midiScratch;
    juce::AudioBuffer<float> renderBlock;

    JUCE_DECLARE_NON_COPYABLE (CvHostedPlugin)
};
