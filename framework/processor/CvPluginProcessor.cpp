#include "framework/processor/CvPluginProcessor.h"

#include "framework/dsp/CvFiniteSamples.h"
#include "framework/dsp/CvTempoSync.h"
#include "framework/dsp/SampleRate.h"
#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvNumberText.h"
#include "framework/processor/CvOptionsFile.h"
#include "framework/processor/CvOutsideXml.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvParameterComboBox.h"
#include "framework/processor/CvPluginVersion.h"
#include "framework/processor/CvXMLMessage.h"
#include "framework/processor/CvXmlText.h"
#include "gam/Domain.h"
#include "gam/SeedSequence.h"

#include <cmath>
#include <cstring>

namespace
{
    const char* const pluginVersionText = cvPluginVersion;
    const char* const errorLoadingPresetText = "Error Loading Preset";

    // A float in [0, 1) from the top 23 bits of the generator's state.
    float unitFloatFromState (juce::uint32 state) noexcept
    {
        const juce::uint32 bits = 0x3f800000u | (state >> 9);
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f - 1.0f;
    }
} // namespace

CvPluginProcessor::CvPluginProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      presetName (std::make_shared<const juce::String>()),
      randomState (gam::SeedSequence::next())
{
}

CvPluginProcessor::~CvPluginProcessor()
{
    lockMessageThreadForDestruction();
    modulationManager.reset();

    for (int i = nonAutomatableParameters.size(); --i >= 0;)
        nonAutomatableParameters.remove (i);

    optionsMenu.reset();
    tempoSync.reset();
    colourScheme.reset();
    fonts.reset();
    optionsFile.reset();

    for (int i = options.size(); --i >= 0;)
        options.remove (i);

    parameters.clear();
}

//==============================================================================
void CvPluginProcessor::initialise()
{
    setPresetName ("Default");
    lastNonRealtime = false;

    colourScheme = CvEditorParts::createColourScheme();
    fonts = CvEditorParts::createFonts();
    tempoSync = std::make_unique<CvTempoSync>();
    tempoSync->bpm = 120.0f;
    optionsMenu = CvEditorParts::createOptionsMenu (*this);

    createOptionsFile();

    if (modulationManager != nullptr)
        modulationManager->setColourScheme (colourScheme.get());

    createParameters();
    createModulationParameters();
    registerParameters();

    createBaseOptions();
    createProductOptions();

    loadOptions();
    storeOptions();

    for (auto* option : options)
        CvEditorParts::addOptionRow (*optionsMenu, option);

    isAudioUnit = getWrapperTypeName() == "Audio Unit";
    isAAX = getWrapperTypeName() == "AAX";
}

void CvPluginProcessor::createModulationParameters()
{
    firstModulationParameterIndex = static_cast<int> (parameters.size());

    for (int i = 0; i < getNumModulationParameters(); ++i)
    {
        auto* parameter = new CvParameterModulation (i);
        parameters.push_back (parameter);
        modulationParameters.push_back (parameter);
    }
}

void CvPluginProcessor::registerParameters()
{
    for (auto* parameter : parameters)
    {
        parameter->setReadingChanges (&readingChanges);

        if (parameter->isAutomatable())
        {
            parameter->owner = this;
            addParameter (parameter);
        }
        else
        {
            nonAutomatableParameters.add (parameter);
        }
    }
}

void CvPluginProcessor::createBaseOptions()
{
    darkModeOption = new CvOptionDarkMode();
    options.add (darkModeOption);
    tooltipsOption = new CvOptionTooltips();
    options.add (tooltipsOption);
    openGLOption = new CvOptionOpenGL();
    options.add (openGLOption);
    interfaceScaleOption = new CvOptionInterfaceScale();
    options.add (interfaceScaleOption);
}

juce::String CvPluginProcessor::getWrapperTypeName() const
{
    switch (wrapperType)
    {
        case wrapperType_Undefined:
            return "Undefined";
        case wrapperType_VST:
            return "VST";
        case wrapperType_VST3:
            return "VST3";
        case wrapperType_AudioUnit:
            return "Audio Unit";
        case wrapperType_AudioUnitv3:
            return "Audio Unit 3";
        case wrapperType_AAX:
            return "AAX";
        case wrapperType_Standalone:
            return "Standalone";
        case wrapperType_Unity:
        case wrapperType_LV2:
        default:
            return "Unknown";
    }
}

//==============================================================================
void CvPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    readParameters();
    updateTempo();
    updateLatency();
    silenceNonFiniteInputs (buffer);

    // A block without samples has nothing to fade: the switch stays where it is.
    if (buffer.getNumSamples() == 0)
    {
        if (bypassState != bypassed)
            processAudioBlock (buffer, midi);
        else
            processBypassedBlock (buffer, midi);

        silentInputChannels = 0;
        return;
    }

    int latencyToReport = productLatency;

    switch (bypassState)
    {
        case bypassed:
            processBypassedBlock (buffer, midi);
            applyBypassRamp (buffer, 1.0f, 0.0f);
            bypassState = silentPoint;
            latencyToReport = 0;
            break;

        case silentPoint:
            bypassStateChanging (false);
            fadeInStarting();
            processAudioBlock (buffer, midi);
            applyBypassRamp (buffer, 0.0f, 1.0f);
            bypassState = processing;
            break;

        default:
            processAudioBlock (buffer, midi);
            break;
    }

    silentInputChannels = 0;
    reportLatency (latencyToReport);
}

void CvPluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    readParameters();
    updateTempo();
    updateLatency();

    if (buffer.getNumSamples() == 0)
    {
        if (bypassState == processing)
            processBlock (buffer, midi);
        else
            processBypassedBlock (buffer, midi);
        return;
    }

    int latencyToReport = 0;

    switch (bypassState)
    {
        case processing:
            bypassStateChanging (true);
            processBlock (buffer, midi);
            applyBypassRamp (buffer, 1.0f, 0.0f);
            latencyToReport = productLatency;
            bypassState = silentPoint;
            break;

        case silentPoint:
            processBypassedBlock (buffer, midi);
            fadeInStarting();
            applyBypassRamp (buffer, 0.0f, 1.0f);
            bypassState = bypassed;
            break;

        default:
            processBypassedBlock (buffer, midi);
            break;
    }

    reportLatency (latencyToReport);
}

void CvPluginProcessor::reportPreparedLatency()
{
    updateLatency();
    reportLatency (bypassState == bypassed ? 0 : productLatency);
}

void CvPluginProcessor::applyBypassRamp (juce::AudioBuffer<float>& buffer, float startGain, float endGain)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGainRamp (channel, 0, buffer.getNumSamples(), startGain, endGain);
}

void CvPluginProcessor::silenceNonFiniteInputs (juce::AudioBuffer<float>& buffer) noexcept
{
    // Main input and sidechain alike: the products read both, and nothing
    // they feed (filters, lines, followers, the feedback loop) may keep a
    // NaN or an infinity. A buffer the host marked clear holds only zeros.
    const auto channels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    silentInputChannels = 0;

    for (int channel = 0; channel < channels; ++channel)
    {
        const bool silent =
            buffer.hasBeenCleared()
            || CvFiniteSamples::silenceNonFinite (buffer.getWritePointer (channel), buffer.getNumSamples());

        if (silent && channel < 64)
            silentInputChannels |= std::uint64_t { 1 } << channel;
    }
}

void CvPluginProcessor::reportLatency (int samples)
{
    if (samples != getLatencySamples())
        setLatencySamples (samples);
}

void CvPluginProcessor::processBypassedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Only the main buses count: a sidechain must never reach the outputs.
    const int inputs = getMainBusNumInputChannels();
    const int outputs = juce::jmin (getMainBusNumOutputChannels(), buffer.getNumChannels());

    if (inputs == 1 && outputs == 2)
    {
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
        return;
    }

    if (buffer.hasBeenCleared())
        return;

    for (int channel = inputs; channel < outputs; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

void CvPluginProcessor::updateTempo()
{
    positionInfo = {};

    if (auto* hostPlayHead = getPlayHead())
        if (auto position = hostPlayHead->getPosition())
            positionInfo = *position;

    if (modulationManager != nullptr)
        modulationManager->setTempo (getHostBpm());

    checkTransportRestart();
}

float CvPluginProcessor::getHostBpm() const noexcept
{
    // A tempo that is not a number counts as none: it would make every synced
    // time and rate not a number for good.
    const auto bpm = static_cast<float> (positionInfo.getBpm().orFallback (0.0));
    return std::isfinite (bpm) && bpm >= 1.0f ? bpm : 120.0f;
}

void CvPluginProcessor::checkTransportRestart()
{
    const bool playing = positionInfo.getIsPlaying();
    const juce::int64 timeInSamples = positionInfo.getTimeInSamples().orFallback (0);

    const bool restart = playing && (! wasPlaying || (timeInSamples <= 1 && timeInSamples != lastTimeInSamples));

    lastTimeInSamples = timeInSamples;
    wasPlaying = playing;

    if (restart)
        transportRestarted();
}

void CvPluginProcessor::transportRestarted()
{
    if (modulationManager != nullptr)
        modulationManager->resetModulators();
}

void CvPluginProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime (isNonRealtime);

    if (isNonRealtime != lastNonRealtime)
    {
        lastNonRealtime = isNonRealtime;

        if (isNonRealtime)
            nonRealtimeStarted();
        else
            nonRealtimeStopped();
    }
}

void CvPluginProcessor::setSharedSampleRate (double sampleRate)
{
    // Every preparation carries the host's real rate (JUCE's VST3 client only
    // prepares on activation), so each one is applied.
    sampleRateArmed = true;
    readingDue = true;

    if (SampleRate::isUsable (sampleRate))
    {
        gam::Domain::setSampleRate (sampleRate);
        // The framework's own record too: the followers of the modulation
        // rack time their smoothing by it in every product.
        SampleRate::instance().setRate (sampleRate);
    }
}

bool CvPluginProcessor::advanceModulation (const ModulationContext& context)
{
    if (modulationManager == nullptr)
        return false;

    const bool tick = modulationManager->processSample (&context);

    if (tick)
        readParameters();

    return tick;
}

bool CvPluginProcessor::advanceModulation (const ModulationContext* contexts, int count)
{
    if (modulationManager == nullptr || count <= 0)
        return false;

    const bool tick = modulationManager->processSamples (contexts, count);

    if (tick)
        readParameters();

    return tick;
}

int CvPluginProcessor::getPassesUntilModulationTick() const noexcept
{
    return modulationManager == nullptr ? 100 : modulationManager->getPassesUntilTick();
}

bool CvPluginProcessor::modulationReadsContext() const noexcept
{
    return modulationManager != nullptr && modulationManager->readsContext();
}

void CvPluginProcessor::readParameters()
{
    // The count is read before any value: a change made while the reading
    // runs counts again, and the next reading takes it.
    const auto changes = readingChanges.load (std::memory_order_acquire);
    const auto kitRate = gam::Domain::getSampleRate();

    if (! (readingDue || readsUnchangedParameters || changes != changesRead || kitRate != kitRateRead
           || readingFollowsTime()))
        return;

    readingDue = false;
    changesRead = changes;
    kitRateRead = kitRate;
    updateParameters();
}

void CvPluginProcessor::applyModulationControls()
{
    if (modulationManager == nullptr)
        return;

    // The slots' link lists change on the message thread under the structure
    // lock; skip this reading when it is held and push at the next one.
    const juce::ScopedTryLock lock (modulationManager->getStructureLock());

    if (! lock.isLocked())
    {
        readingDue = true;
        return;
    }

    // Read at every parameter reading: the slots are listed once, not looked
    // up and cast each time.
    for (auto* parameter : modulationParameters)
        parameter->pushValueToLinkedParameters();
}

//==============================================================================
CvParameterModulation* CvPluginProcessor::getModulationParameter (int slot)
{
    if (slot < 0 || slot >= getNumModulationParameters())
        return nullptr;

    const auto index = static_cast<size_t> (firstModulationParameterIndex + slot);
    return index < parameters.size() ? dynamic_cast<CvParameterModulation*> (parameters[index]) : nullptr;
}

float CvPluginProcessor::getParameterScaledValue (int index) const
{
    return parameters[(size_t) index]->getScaledValue (false);
}

float CvPluginProcessor::getParameterModulatedValue (int index) const
{
    return parameters[(size_t) index]->getModulatedValue();
}

void CvPluginProcessor::setComboBoxItemName (int parameterIndex, int itemIndex, const juce::String& text)
{
    if (auto* combo = dynamic_cast<CvParameterComboBox*> (parameters[(size_t) parameterIndex]))
        combo->setItemName (itemIndex, text);
}

bool CvPluginProcessor::isParameterLocked (int index) const
{
    return parameters[(size_t) index]->locked;
}

void CvPluginProcessor::setParameterLocked (int index, bool shouldBeLocked)
{
    parameters[(size_t) index]->locked = shouldBeLocked;
}

bool CvPluginProcessor::anyParameterLocked() const
{
    for (auto* parameter : parameters)
        if (parameter->locked)
            return true;

    return false;
}

juce::String CvPluginProcessor::getPresetName() const
{
    return *std::atomic_load (&presetName);
}

void CvPluginProcessor::setPresetName (const juce::String& name)
{
    std::atomic_store (&presetName, std::make_shared<const juce::String> (name));
}

const juce::String CvPluginProcessor::getProgramName (int index)
{
    if (index != 0)
        return {};

    const auto name = getPresetName();
    return name.isEmpty() ? juce::String ("Default") : name;
}

void CvPluginProcessor::showPresetName()
{
    // The bar is a component: a load on another thread leaves the name to the
    // state message it posts, which handleMessage delivers on the message thread.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && messageManager->isThisTheMessageThread() && presetMenu != nullptr)
        presetMenu->updatePresetName();
}

//==============================================================================
void CvPluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state (settingsTag);
    writeStateXml (state);
    destData = CvXmlText::toBinary (state);
}

void CvPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    if (auto state = CvOutsideXml::parseBinary (data, sizeInBytes))
        readStateXml (*state);
}

void CvPluginProcessor::writeStateXml (juce::XmlElement& state)
{
    state.setAttribute ("pluginVersion", pluginVersionText);
    state.setAttribute ("presetName", getPresetName());

    for (auto* parameter : parameters)
    {
        if (auto* combo = dynamic_cast<CvParameterComboBox*> (parameter))
        {
            state.setAttribute (combo->xmlName, combo->getCurrentText (1024));
            continue;
        }

        state.setAttribute (parameter->xmlName, CvNumberText::stateNumber (parameter->getValue()));
        state.setAttribute (parameter->xmlName + "Scaled",
                            CvNumberText::stateNumber (parameter->getScaledValue (true)));
    }

    if (modulationManager != nullptr)
        modulationManager->writeState (state);
}

void CvPluginProcessor::readStateXml (const juce::XmlElement& state)
{
    // Another product's element changes nothing, its message neither.
    auto serial = stateSerial.load();

    if (state.hasTagName (settingsTag))
    {
        serial = takeStateSerial (state.getChildByName ("modulation") != nullptr);
        setPresetName (state.getStringAttribute ("presetName").substring (0, maxPresetNameLength));

        for (auto* parameter : parameters)
        {
            if (parameter->locked)
                continue;

            if (auto* combo = dynamic_cast<CvParameterComboBox*> (parameter))
            {
                const auto text = state.getStringAttribute (combo->xmlName);
                float value = 0.0f;

                if (text.containsOnly ("-0123456789.") && text.getDoubleValue() <= 1.0)
                    value = static_cast<float> (text.getDoubleValue());
                else
                    value = combo->getValueForItemText (text);

                combo->setValueFromUI (juce::jlimit (0.0f, 1.0f, value));
                continue;
            }

            if (! state.hasAttribute (parameter->xmlName))
                continue;

            // Values from outside are kept within 0..1, and anything that is
            // not a finite number leaves the parameter as it is.
            const double value = state.getDoubleAttribute (parameter->xmlName, -1.0);

            if (value != -1.0 && std::isfinite (value))
                parameter->setValueFromUI (static_cast<float> (juce::jlimit (0.0, 1.0, value)));
        }

        pluginVersionLoaded (state.getStringAttribute ("pluginVersion"));
        stateLoaded();
    }

    showPresetName();

    // A host may save again before the message thread has rebuilt the
    // modulation set-up: until then the manager writes the one just loaded.
    if (modulationManager != nullptr && state.hasTagName (settingsTag))
        modulationManager->setPendingState (state);

    postMessage (new CvXMLMessage (state, false, serial));
}

juce::uint32 CvPluginProcessor::takeStateSerial (bool bringsRack)
{
    const juce::ScopedLock lock (stateSerialLock);
    const auto serial = stateSerial.load() + 1;
    stateSerial.store (serial);

    if (bringsRack)
        rackSerial.store (serial);

    return serial;
}

bool CvPluginProcessor::savePresetFile (const juce::File& file)
{
    // A file the user made read-only stays as it is, as it would on Windows:
    // replacing it below would otherwise succeed wherever the folder is writable.
    if (file.getFullPathName().isEmpty() || file.isDirectory() || (file.exists() && ! file.hasWriteAccess()))
        return false;

    juce::XmlElement state (settingsTag);
    writeStateXml (state);
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";

    // Written to a temporary file beside the target that is swapped in only
    // when every byte reached the disk, so a failed write leaves the old
    // preset whole and reports false.
    return CvXmlText::writeToFile (state, file, format);
}

bool CvPluginProcessor::loadPresetFile (const juce::File& file)
{
    const auto state = CvOutsideXml::parse (file);

    if (state != nullptr && state->hasTagName (settingsTag))
    {
        readStateXml (*state);
        return true;
    }

    setPresetName (errorLoadingPresetText);
    showPresetName();
    return false;
}

void CvPluginProcessor::handleMessage (const juce::Message& message)
{
    auto* stateMessage = dynamic_cast<const CvXMLMessage*> (&message);

    if (stateMessage != nullptr && presetMenu != nullptr)
        presetMenu->updatePresetName();

    if (stateMessage == nullptr || ! stateMessage->xml.hasTagName (settingsTag) || modulationManager == nullptr)
        return;

    // A host may restore a preset and then its project without a turn of
    // this loop between them. When a later state brought a rack of its own,
    // or "Reset to Defaults" put the default one back, rebuilding this one
    // would only be undone, after its links had written their controls'
    // values over the automation slots the later state set.
    if (stateMessage->serial != rackSerial.load())
        return;

    {
        const juce::ScopedValueSetter<juce::uint32> rebuilding (rebuildingSerial, stateMessage->serial);
        modulationManager->readState (stateMessage->xml);
    }

    modulationManager->updateLayout (true);
}

void CvPluginProcessor::forwardLinkedValue (CvParameter& parameter)
{
    const float value = parameter.getValue();
    auto* slot = parameter.modulationSlot;

    if (rebuildingSerial == 0 || slot == nullptr)
    {
        parameter.setValueAndForward (value);
        return;
    }

    parameter.setValue (value);

    {
        // A state set on a host's thread while this rebuild runs wins.
        const juce::ScopedLock lock (stateSerialLock);

        if (stateSerial.load() != rebuildingSerial)
            return;

        slot->setValue (value);
    }

    // What setValueFromUI tells the host, told outside the lock: the host's
    // thread may be waiting for the lock to set a state, holding what the
    // host needs to take the news.
    if (slot->isAutomatable())
        slot->sendValueChangedMessageToListeners (value);
}

void CvPluginProcessor::resetToDefaults()
{
    // The rack of a state set before, still waiting for its rebuild, is
    // replaced here as well.
    const auto serial = takeStateSerial (true);
    setPresetName ("Default");

    for (auto* parameter : parameters)
        if (! parameter->locked)
            parameter->setValueFromUI (parameter->getDefaultValue());

    if (modulationManager != nullptr)
    {
        modulationManager->resetToDefault();

        // Saved from now on is the default rack, unless a host has set
        // another state meanwhile: that one's rack stays pending.
        const juce::ScopedLock lock (stateSerialLock);

        if (stateSerial.load() == serial)
            modulationManager->clearPendingState();
    }

    showPresetName();
}

void CvPluginProcessor::randomizeParameters()
{
    for (auto* parameter : parameters)
    {
        if (parameter->locked || ! parameter->randomizable)
            continue;

        randomState *= 2891336453u;
        const float r = unitFloatFromState (randomState);
        const float value = parameter->randomMin + (parameter->randomMax - parameter->randomMin) * r;
        parameter->setValueFromUI (juce::jlimit (0.0f, 1.0f, value));
    }

    parametersRandomized();
}

//==============================================================================
void CvPluginProcessor::createOptionsFile()
{
    optionsFile = CvOptionsFile::open (getName());
}

void CvPluginProcessor::loadOptions()
{
    for (auto* option : options)
        readOption (option);
}

void CvPluginProcessor::readOption (CvOption* option)
{
    if (optionsFile == nullptr)
        return;

    const double value = optionsFile->getDoubleValue (option->key, -1.0);

    if (value != -1.0)
        option->setValueFromStorage (value);
}

void CvPluginProcessor::storeOptions()
{
    if (optionsFile == nullptr)
        return;

    for (auto* option : options)
        optionsFile->setValue (option->key, option->value.load());
}

void CvPluginProcessor::writeOption (CvOption* option)
{
    if (optionsFile == nullptr)
        return;

    optionsFile->setValue (option->key, option->value.load());

    const juce::ScopedLock lock (optionsFile->getLock());

    if (optionsFile->needsToBeSaved())
        optionsFile->saveIfNeeded();
}

void CvPluginProcessor::reloadOptionsFile()
{
    if (optionsFile != nullptr)
        CvOptionsFile::reload (*optionsFile);
}
