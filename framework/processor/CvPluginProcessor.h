#pragma once

#include "framework/processor/CvEditorParts.h"
#include "framework/processor/CvModulationManager.h"
#include "framework/processor/CvOption.h"
#include "framework/processor/CvPresetNameView.h"
#include "framework/processor/ModulationContext.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

class CvParameter;
class CvParameterModulation;
class CvOptionDarkMode;
class CvOptionTooltips;
class CvOptionOpenGL;
class CvOptionInterfaceScale;
class CvColourScheme;
class CvFonts;
class CvTempoSync;

// Holds JUCE's message-thread lock while a processor is built and from the
// start of its destruction until its last base is gone. A plug-in's JUCE may
// serve messages and timers on a thread of its own while the host creates or
// deletes the instance on another: no posted message, timer or component
// callback may run beside a half-built or half-destroyed processor (its
// components, icons and look-and-feels are made on the host's thread). As the
// first base it is built first and destroyed last. On the message thread
// itself the lock costs nothing.
class CvLifecycleGuard
{
public:
    CvLifecycleGuard() { lockMessageThread(); }
    ~CvLifecycleGuard() = default;

protected:
    // The product's constructor calls this as its last step.
    void constructionFinished() noexcept { messageThreadLock.reset(); }

    void lockMessageThreadForDestruction() { lockMessageThread(); }

private:
    void lockMessageThread()
    {
        if (messageThreadLock == nullptr && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            messageThreadLock = std::make_unique<juce::MessageManagerLock>();
    }

    std::unique_ptr<juce::MessageManagerLock> messageThreadLock;
};

enum BypassState
{
    silentPoint = 0,
    processing = 1,
    bypassed = 2
};

// The base of both product processors. Products add behaviour only through
// the virtual hooks below; the base drives blocks, parameters, state, presets
// and the global options.
class CvPluginProcessor : protected CvLifecycleGuard, public juce::AudioProcessor, public juce::MessageListener
{
public:
    explicit CvPluginProcessor (const BusesProperties& buses);
    ~CvPluginProcessor() override;

    // juce::AudioProcessor
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    void setNonRealtime (bool isNonRealtime) noexcept override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // The one program carries the current preset's name, so that a host
    // listing it shows a name.
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // juce::MessageListener: the posted state message.
    void handleMessage (const juce::Message& message) override;

    // The framework's hooks, in the order products override them.
    virtual void createParameters() = 0;
    virtual void createBaseOptions();
    virtual void createProductOptions() {}
    virtual int getNumModulationParameters() = 0;
    virtual void parameterValueSet (CvParameter* /*parameter*/, float /*newValue*/) {}
    virtual void nonRealtimeStarted() {}
    virtual void nonRealtimeStopped() {}
    virtual void pluginVersionLoaded (const juce::String& /*version*/) {}
    virtual void parametersRandomized() {}
    virtual void stateLoaded() {}
    virtual void processBypassedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    virtual void processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    virtual void updateLatency() {}
    virtual void bypassStateChanging (bool /*fadingOutForBypass*/) {}
    virtual void updateParameters() {}
    // Whether a reading does more than hand over values, so that it must run
    // even when no value it reads has changed (a setting that follows the
    // signal, a fade that ends at a reading).
    virtual bool readingFollowsTime() const noexcept { return false; }
    virtual void updateTempo();
    virtual void transportRestarted();
    virtual void fadeInStarting() {}

    // Second-stage set-up; the product constructor calls it once.
    void initialise();
    void setSettingsTag (const juce::String& tag) { settingsTag = tag; }
    const juce::String& getSettingsTag() const noexcept { return settingsTag; }

    juce::String getWrapperTypeName() const;

    // Block driver helpers for products.
    void checkTransportRestart();
    // The host's rate for both process-wide records: the DSP kit's and SampleRate.
    void setSharedSampleRate (double sampleRate);
    bool advanceModulation (const ModulationContext& context);

    /** Runs count modulation passes, contexts[i] for the i-th; when the last
        one ends a control-rate period, updateParameters runs and the result
        is true. A run never spans a tick: count is at most
        getPassesUntilModulationTick().
    */
    bool advanceModulation (const ModulationContext* contexts, int count);

    /** Passes until (and including) the next one that ends a control-rate
        period, 1..100; a product's loop runs its audio up to that sample with
        the parameters it has.
    */
    int getPassesUntilModulationTick() const noexcept;

    /** Whether the modulation rack reads the contexts handed to
        advanceModulation; without such a modulator they may be left unfilled.
    */
    bool modulationReadsContext() const noexcept;
    void setLatency (int samples) noexcept { productLatency = samples; }

    /** During a block the driver hands to processAudioBlock: whether an input
        channel of the buffer arrived as digital silence (every sample +0.0),
        as the look for samples that are not numbers found it. False outside
        such a block and for a channel it did not look at.
    */
    bool isInputChannelSilent (int channel) const noexcept
    {
        return channel >= 0 && channel < 64 && ((silentInputChannels >> channel) & 1u) != 0;
    }

    /** Works out the product's latency and tells the host, as the next block
        would: products call it at the end of prepareToPlay, so that a host
        asking right after activation sees the latency the first block keeps.
    */
    void reportPreparedLatency();
    int getProductLatency() const noexcept { return productLatency; }
    int getBypassState() const noexcept { return bypassState; }
    const juce::AudioPlayHead::PositionInfo& getPositionInfo() const noexcept { return positionInfo; }
    // The tempo of the last play-head reading; 120 bpm when the host reports
    // less than 1 bpm or none.
    float getHostBpm() const noexcept;
    void applyModulationControls();

    /** Audio thread: updateParameters, unless no value it reads can have
        changed since the last time it ran from here (no parameter, socket sum
        or socket switch, no rate of the DSP kit, no modulation push left
        over) and the product's reading does not follow time.
    */
    void readParameters();
    // For tests comparing both ways: read at every reading, changed or not.
    void setReadsUnchangedParameters (bool shouldRead) noexcept { readsUnchangedParameters = shouldRead; }

    // Parameters.
    CvParameterModulation* getModulationParameter (int slot);
    float getParameterScaledValue (int index) const;
    float getParameterModulatedValue (int index) const;
    void setComboBoxItemName (int parameterIndex, int itemIndex, const juce::String& text);
    bool isParameterLocked (int index) const;
    void setParameterLocked (int index, bool shouldBeLocked);
    bool anyParameterLocked() const;
    const std::vector<CvParameter*>& getCvParameters() const noexcept { return parameters; }
    CvParameter* getCvParameter (int index) const { return parameters[(size_t) index]; }
    int getFirstModulationParameterIndex() const noexcept { return firstModulationParameterIndex; }

    // Preset name, replaced as a whole so another thread never sees half of it.
    // A name read from a state or preset keeps its first maxPresetNameLength
    // characters: the bar shows a few dozen.
    static constexpr int maxPresetNameLength = 256;
    juce::String getPresetName() const;
    void setPresetName (const juce::String& name);
    void setPresetMenu (CvPresetNameView* menu) noexcept { presetMenu = menu; }
    CvPresetNameView* getPresetMenu() const noexcept { return presetMenu; }
    int currentPresetIndex = 0;

    // State and presets.
    void writeStateXml (juce::XmlElement& state);
    void readStateXml (const juce::XmlElement& state);
    // Both report whether the file was written or read; a preset that fails
    // to load only names the preset "Error Loading Preset".
    bool savePresetFile (const juce::File& file);
    bool loadPresetFile (const juce::File& file);
    void resetToDefaults();
    void randomizeParameters();
    // Message thread: a control just linked to an automation slot hands the
    // slot its value. While the rack of a loaded state is rebuilt, a state
    // set since (or "Reset to Defaults") has given the slots values of its
    // own, and those are kept.
    void forwardLinkedValue (CvParameter& parameter);
    void setRandomSeed (juce::uint32 seed) noexcept { randomState = seed; }

    // Options and the options file.
    void createOptionsFile();
    void loadOptions();
    void readOption (CvOption* option);
    void storeOptions();
    void writeOption (CvOption* option);
    void reloadOptionsFile();

    // Accessors.
    CvColourScheme* getColourScheme() const noexcept { return colourScheme.get(); }
    CvFonts* getFonts() const noexcept { return fonts.get(); }
    CvTempoSync* getTempoSync() const noexcept { return tempoSync.get(); }
    CvOptionsMenu* getOptionsMenu() const noexcept { return optionsMenu.get(); }
    juce::PropertiesFile* getOptionsFile() const noexcept { return optionsFile.get(); }
    const juce::OwnedArray<CvOption>& getOptions() const noexcept { return options; }
    CvOptionOpenGL* getOpenGLOption() const noexcept { return openGLOption; }
    CvOptionTooltips* getTooltipsOption() const noexcept { return tooltipsOption; }
    CvOptionDarkMode* getDarkModeOption() const noexcept { return darkModeOption; }
    CvOptionInterfaceScale* getInterfaceScaleOption() const noexcept { return interfaceScaleOption; }
    CvModulationManager* getModulationManager() const noexcept { return modulationManager.get(); }
    bool getIsAudioUnit() const noexcept { return isAudioUnit; }
    bool getIsAAX() const noexcept { return isAAX; }

protected:
    // Both products play their main buses as one or two channels, left and
    // right: another two-channel set (centre and LFE, a surround pair) would
    // come out on the wrong speakers.
    static bool isMonoOrStereo (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    }

    std::vector<CvParameter*> parameters;
    juce::OwnedArray<CvOption> options;
    // Made by the product before initialise (the modulation system's
    // ModulationManager in both products); deleted first of all.
    std::unique_ptr<CvModulationManager> modulationManager;

private:
    void createModulationParameters();
    void registerParameters();
    void applyBypassRamp (juce::AudioBuffer<float>& buffer, float startGain, float endGain);
    void silenceNonFiniteInputs (juce::AudioBuffer<float>& buffer) noexcept;
    void reportLatency (int latencySamples);
    void showPresetName();

    juce::AudioPlayHead::PositionInfo positionInfo;
    std::shared_ptr<const juce::String> presetName;
    juce::String settingsTag;
    std::unique_ptr<juce::PropertiesFile> optionsFile;
    int bypassState = silentPoint;
    CvEditorParts::Owned<CvFonts> fonts;
    CvEditorParts::Owned<CvColourScheme> colourScheme;
    std::unique_ptr<CvTempoSync> tempoSync;
    CvEditorParts::Owned<CvOptionsMenu> optionsMenu;
    juce::uint32 randomState = 0;
    bool lastNonRealtime = false;
    int firstModulationParameterIndex = 0;
    std::vector<CvParameterModulation*> modulationParameters;
    CvPresetNameView* presetMenu = nullptr;
    juce::int64 lastTimeInSamples = 0;
    bool wasPlaying = false;
    bool isAudioUnit = false;
    bool isAAX = false;
    juce::OwnedArray<CvParameter> nonAutomatableParameters;
    CvOptionOpenGL* openGLOption = nullptr;
    CvOptionTooltips* tooltipsOption = nullptr;
    CvOptionDarkMode* darkModeOption = nullptr;
    CvOptionInterfaceScale* interfaceScaleOption = nullptr;
    int productLatency = 0;
    bool sampleRateArmed = false;
    std::uint64_t silentInputChannels = 0; // bit n: input channel n is digital silence

    // What readParameters compares: the count of changes a reading could see
    // (parameters and sockets add to it), and what the last reading saw.
    std::atomic<std::uint32_t> readingChanges { 0 };
    std::uint32_t changesRead = 0;
    double kitRateRead = 0.0;
    bool readingDue = true;
    bool readsUnchangedParameters = false;

    // Every state read (and every reset) takes the next serial, before it
    // writes a parameter; rackSerial is the serial of the latest one that
    // brought a rack. A posted rebuild of an older rack is dropped, and a
    // rebuild writes automation slots only while its state is the latest.
    // The lock makes taking a serial and a rebuild's check-and-write one
    // step each; nothing that calls out of the plug-in runs under it.
    juce::CriticalSection stateSerialLock;
    std::atomic<juce::uint32> stateSerial { 0 };
    std::atomic<juce::uint32> rackSerial { 0 };
    juce::uint32 rebuildingSerial = 0; // message thread; 0 outside a rebuild
    juce::uint32 takeStateSerial (bool bringsRack);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvPluginProcessor)
};
