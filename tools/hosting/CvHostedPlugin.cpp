/*
 * Loads a VST3 or LV2 plug-in through JUCE and drives it as a host would: prepare, process blocks
 * or render whole buffers, set parameters, save and restore state. The play head is a member that
 * the instance points to, and it moves on with each processed block. State passes through several
 * layers: the product's XML, its binary form, the component state and the host's XML around that.
 * The functions towards the end wrap and unwrap these layers. XML from outside is checked before
 * it is decoded or handed to the plug-in.
 */
#include "tools/hosting/CvHostedPlugin.h"

#include "framework/processor/CvOutsideXml.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace Vst2
{
#include "plugins/vst2chunk/pluginterfaces/vst2.x/vstfxstore.h"
}

namespace
{
    // Wraps a state that does not parse as JUCE's binary XML; the other three tags are those
    // JUCE's VST3 host writes.
    const char* const rawStateTag = "CorvaneHostRawState";
    const char* const vst3StateTag = "VST3PluginState";
    const char* const vst3ComponentTag = "IComponent";
    const char* const vst3ControllerTag = "IEditController";

    std::unique_ptr<juce::XmlElement> wrapComponentState (const juce::MemoryBlock& componentState)
    {
        auto hostState = std::make_unique<juce::XmlElement> (vst3StateTag);
        // The text is JUCE's own base64 form, with the byte count and a dot in front, which
        // checkBase64Block expects.
        hostState->createNewChildElement (vst3ComponentTag)->addTextElement (componentState.toBase64Encoding());
        return hostState;
    }

    // A component state in the form a VST 2 build of the plug-in also reads
    // ("VstW" header, "CcnK" bank record, then the plug-in's own data) is
    // reduced to the plug-in's data; any other state is the plug-in's data.
    juce::MemoryBlock pluginDataOf (const juce::MemoryBlock& componentState)
    {
        const auto* bytes = static_cast<const char*> (componentState.getData());
        const auto size = componentState.getSize();

        // Both helpers check the offset against the size first, so a truncated state reads as no
        // match or as zero.
        auto startsWith = [&] (size_t offset, const char* magic)
        { return offset + 4 <= size && std::memcmp (bytes + offset, magic, 4) == 0; };

        auto bigEndianAt = [&] (size_t offset)
        { return offset + 4 <= size ? (size_t) juce::ByteOrder::bigEndianInt (bytes + offset) : (size_t) 0; };

        size_t bank = 0;

        // The number after "VstW" is the length of the rest of that header: with 8 stored there,
        // the bank record starts at byte 16.
        if (startsWith (0, "VstW"))
            bank = 8 + bigEndianAt (4);

        // Without either header the whole block is the plug-in's data. A "VstW" header with no
        // bank record behind it yields nothing.
        if (! startsWith (bank, "CcnK"))
            return bank == 0 ? componentState : juce::MemoryBlock();

        const auto start = bank + offsetof (Vst2::fxBank, content.data.chunk);

        if (start > size)
            return {};

        // The stored length is cut to what is there: a record that claims 5000 bytes with 300 left
        // gives 300.
        const auto length = juce::jmin (bigEndianAt (bank + offsetof (Vst2::fxBank, content.data.size)), size - start);
        return juce::MemoryBlock (bytes + start, length);
    }

    // JUCE's MemoryBlock::fromBase64Encoding sizes the block by the number
    // before the dot before it reads a character, so a negative number
    // asks for SIZE_MAX bytes. Empty when the number is a size the
    // characters after the dot (those the decoder reads, 6 bits each) can
    // hold.
    juce::String checkBase64Block (const juce::String& text)
    {
        const auto trimmed = text.trim();
        const auto sizeText = trimmed.upToFirstOccurrenceOf (".", false, false);

        // Digits only, so a minus sign is refused here and never reaches the decoder.
        if (! trimmed.containsChar ('.') || sizeText.isEmpty() || ! sizeText.containsOnly ("0123456789"))
            return "its size prefix \"" + sizeText.substring (0, 20) + "\" is not a number of bytes";

        juce::int64 numBits = 0;

        // Starts behind the dot and counts the characters from '+' to 'z'; others add no bits.
        for (auto c = trimmed.getCharPointer() + (sizeText.length() + 1); ! c.isEmpty(); ++c)
            if (*c >= 43 && *c < 123)
                numBits += 6;

        // Four characters carry 24 bits, so a prefix of 3 passes and 4 is refused. The digit limit
        // is tested first and keeps the number well within 64 bits.
        if (sizeText.length() > 12 || sizeText.getLargeIntValue() > (numBits + 7) / 8)
            return "its size prefix " + sizeText.substring (0, 20) + " is more bytes than its "
                   + juce::String (numBits / 6) + " characters hold";

        return {};
    }
}

// Picks the format from the argument: "lv2:" is followed by an LV2 identifier, anything else is a
// path, relative to the working directory unless absolute. The result is not prepared yet.
std::unique_ptr<CvHostedPlugin> CvHostedPlugin::load (const juce::String& pluginArgument, juce::String& errorMessage,
                                                      double initialSampleRate, int initialBlockSize)
{
    std::unique_ptr<CvHostedPlugin> plugin (new CvHostedPlugin());
    plugin->pluginArgument = pluginArgument;
    juce::String identifier;

    if (pluginArgument.startsWithIgnoreCase ("lv2:"))
    {
        plugin->format = std::make_unique<juce::LV2PluginFormat>();
        identifier = pluginArgument.substring (4);
    }
    else
    {
        const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (pluginArgument);

        if (! bundle.exists())
        {
            errorMessage = "no such plug-in: " + bundle.getFullPathName();
            return {};
        }

        plugin->format = std::make_unique<juce::VST3PluginFormat>();
        identifier = bundle.getFullPathName();
    }

    juce::OwnedArray<juce::PluginDescription> found;
    plugin->format->findAllTypesForFile (found, identifier);

    if (found.isEmpty())
    {
        errorMessage = "no " + plugin->format->getName() + " plug-in found for " + identifier;
        return {};
    }

    // A bundle can hold several plug-ins; the first one found is used.
    plugin->description = *found.getFirst();
    plugin->instance = plugin->format->createInstanceFromDescription (plugin->description, initialSampleRate,
                                                                      initialBlockSize, errorMessage);

    if (plugin->instance == nullptr)
    {
        if (errorMessage.isEmpty())
            errorMessage = "could not create an instance of " + identifier;

        return {};
    }

    // Remembered although nothing is prepared, so that a render without an earlier prepare has a
    // setup to use.
    plugin->currentSetup.sampleRate = initialSampleRate;
    plugin->currentSetup.blockSize = initialBlockSize;
    plugin->playHead.setSampleRate (initialSampleRate);
    plugin->instance->setPlayHead (&plugin->playHead);
    return plugin;
}

// Loads and prepares in one step. When the layout is refused the loaded plug-in is destroyed again
// and the caller gets null.
std::unique_ptr<CvHostedPlugin> CvHostedPlugin::loadPrepared (const juce::String& argument, const ProcessSetup& setup,
                                                              juce::String& errorMessage)
{
    auto plugin = load (argument, errorMessage, setup.sampleRate, setup.blockSize);

    if (plugin != nullptr && ! plugin->prepare (setup))
    {
        errorMessage = "the plug-in refuses the layout";
        return nullptr;
    }

    return plugin;
}

// For tools that only need a line on standard output instead of handling the message themselves.
std::unique_ptr<CvHostedPlugin> CvHostedPlugin::loadPreparedOrSay (const juce::String& argument,
                                                                   const ProcessSetup& setup)
{
    juce::String error;
    auto plugin = loadPrepared (argument, setup, error);

    if (plugin == nullptr)
        std::printf ("could not load %s: %s\n", argument.toRawUTF8(), error.toRawUTF8());

    return plugin;
}

CvHostedPlugin::~CvHostedPlugin()
{
    // Resources are released while the instance exists, and the instance goes before the format
    // that created it.
    release();
    instance.reset();
    format.reset();
}

bool CvHostedPlugin::isVst3() const noexcept
{
    return description.pluginFormatName == "VST3";
}

juce::File CvHostedPlugin::getBundle() const
{
    // An LV2 plug-in is found by an identifier, not a bundle path, so it gives an empty File.
    return isVst3() ? juce::File (description.fileOrIdentifier) : juce::File();
}

//==============================================================================
bool CvHostedPlugin::prepare (const ProcessSetup& setup)
{
    // Bus layouts are changed only while the plug-in is released. When the new one is refused, the
    // plug-in stays unprepared and the previous setup is kept.
    release();

    if (setup.layout.has_value() && ! instance->setBusesLayout (*setup.layout))
        return false;

    currentSetup = setup;
    playHead.setSampleRate (setup.sampleRate);
    playHead.setTempo (setup.tempoBpm);
    playHead.setPlaying (setup.playing);
    // Each prepare starts the timeline over; rendering does not.
    playHead.setTimeInSamples (0);

    instance->setPlayHead (&playHead);
    instance->setNonRealtime (setup.nonRealtime);
    instance->prepareToPlay (setup.sampleRate, setup.blockSize);

    midiScratch.ensureSize (4096);
    // Sized after the layout is set, because the channel count follows from it.
    renderBlock.setSize (getNumBufferChannels(), setup.blockSize);
    prepared = true;
    return true;
}

void CvHostedPlugin::release()
{
    // Does nothing when not prepared, so prepare and the destructor can call it regardless.
    if (prepared && instance != nullptr)
        instance->releaseResources();

    prepared = false;
}

int CvHostedPlugin::getNumBufferChannels() const
{
    // JUCE processes in place, so one buffer serves both directions. A stereo main input plus a
    // stereo sidechain with a stereo output needs 4 channels, not 2.
    return juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
}

int CvHostedPlugin::getNumMainInputChannels() const
{
    return instance->getBusCount (true) > 0 ? instance->getChannelCountOfBus (true, 0) : 0;
}

int CvHostedPlugin::getNumMainOutputChannels() const
{
    return instance->getBusCount (false) > 0 ? instance->getChannelCountOfBus (false, 0) : 0;
}

int CvHostedPlugin::getNumSidechainChannels() const
{
    // The second input bus is taken as the sidechain.
    return instance->getBusCount (true) > 1 ? instance->getChannelCountOfBus (true, 1) : 0;
}

void CvHostedPlugin::processBlock (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    // The plug-in may have left events of its own in the buffer during the previous block.
    midiScratch.clear();
    processBlock (buffer, midiScratch, bypassed);
}

void CvHostedPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    if (bypassed)
        instance->processBlockBypassed (buffer, midi);
    else
        instance->processBlock (buffer, midi);

    // Moved only after the block, so the plug-in sees the position of the block's first sample
    // while it processes.
    playHead.advance (buffer.getNumSamples());
}

void CvHostedPlugin::fillBlock (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& input,
                                const juce::AudioBuffer<float>* sidechain, int sourceStart) const
{
    // Whatever no source fills stays silent: output-only channels, a missing sidechain, and the
    // part past a source's end.
    block.clear();

    const auto numSamples = block.getNumSamples();

    auto copyToBus = [&] (int busIndex, const juce::AudioBuffer<float>* source)
    {
        if (source == nullptr || source->getNumChannels() == 0 || busIndex >= instance->getBusCount (true))
            return;

        // A source of 1000 samples read from 768 into a block of 512 supplies 232; past its end it
        // supplies none.
        const auto available = juce::jlimit (0, numSamples, source->getNumSamples() - sourceStart);

        if (available == 0)
            return;

        for (int channel = 0; channel < instance->getChannelCountOfBus (true, busIndex); ++channel)
        {
            const auto target = instance->getChannelIndexInProcessBlockBuffer (true, busIndex, channel);
            // A source with fewer channels repeats its last one, so a mono file feeds both sides
            // of a stereo bus.
            const auto from = juce::jmin (channel, source->getNumChannels() - 1);
            block.copyFrom (target, 0, *source, from, sourceStart, available);
        }
    };

    copyToBus (0, &input);
    copyToBus (1, sidechain);
}

// Runs the input through in blocks and collects the main output at the same positions, so the
// plug-in's latency stays in the result. The play head continues where the last render stopped.
juce::AudioBuffer<float> CvHostedPlugin::render (const juce::AudioBuffer<float>& input,
                                                 const juce::AudioBuffer<float>* sidechain, bool bypassed)
{
    if (! prepared)
        prepare (currentSetup);

    const auto totalSamples = input.getNumSamples();
    const auto blockSize = juce::jmax (1, currentSetup.blockSize);
    const auto numOutputChannels = getNumMainOutputChannels();
    const auto numBufferChannels = getNumBufferChannels();

    juce::AudioBuffer<float> output (numOutputChannels, totalSamples);
    output.clear();

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 are processed as 512 and
        // 488.
        const auto numSamples = juce::jmin (blockSize, totalSamples - start);
        // The final argument keeps the memory already allocated when the block shrinks.
        renderBlock.setSize (numBufferChannels, numSamples, false, false, true);
        fillBlock (renderBlock, input, sidechain, start);
        processBlock (renderBlock, bypassed);

        for (int channel = 0; channel < numOutputChannels; ++channel)
            output.copyFrom (channel, start, renderBlock,
                             instance->getChannelIndexInProcessBlockBuffer (false, 0, channel), 0, numSamples);
    }

    return output;
}

//==============================================================================
int CvHostedPlugin::getNumParameters() const
{
    return instance->getParameters().size();
}

juce::AudioProcessorParameter* CvHostedPlugin::getParameter (int index) const
{
    // JUCE's array returns null for an index out of range, which setParameter relies on.
    return instance->getParameters()[index];
}

int CvHostedPlugin::findParameter (const juce::String& name) const
{
    const auto& parameters = instance->getParameters();

    // The first parameter with exactly this name wins. The generous length limit keeps long names
    // from being cut before the comparison.
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (1024) == name)
            return i;

    return -1;
}

bool CvHostedPlugin::setParameter (int index, float normalisedValue)
{
    auto* parameter = getParameter (index);

    if (parameter == nullptr)
        return false;

    // The gesture brackets the change as a user's hand on a control would.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue));
    parameter->endChangeGesture();
    return true;
}

//==============================================================================
juce::MemoryBlock CvHostedPlugin::getState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void CvHostedPlugin::setState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

void CvHostedPlugin::setComponentState (const juce::MemoryBlock& componentState)
{
    // Takes the bare component state and adds the host's XML around it, as setState expects for a
    // VST3.
    setState (hostStateFor (componentState));
}

std::unique_ptr<juce::XmlElement> CvHostedPlugin::getStateXml()
{
    const auto state = getState();

    // A state that is not JUCE's binary XML is kept whole as base64 text, and setStateXml
    // recognises it by its tag.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        return xml;

    auto raw = std::make_unique<juce::XmlElement> (rawStateTag);
    raw->setAttribute ("format", description.pluginFormatName);
    raw->addTextElement (state.toBase64Encoding());
    return raw;
}

bool CvHostedPlugin::setStateXml (const juce::XmlElement& xml)
{
    // Checked before decoding, since the decoder allocates by the size the text claims.
    if (checkStateXml (xml).isNotEmpty())
        return false;

    juce::MemoryBlock state;

    if (xml.hasTagName (rawStateTag))
    {
        if (! state.fromBase64Encoding (xml.getAllSubText().trim()))
            return false;
    }
    else if (isVst3() && ! xml.hasTagName (vst3StateTag))
    {
        // A VST3 host state is expected here, so a product's own XML is wrapped first. An LV2
        // plug-in gets the XML as it is.
        juce::AudioProcessor::copyXmlToBinary (*wrapProductStateXml (xml), state);
    }
    else
    {
        juce::AudioProcessor::copyXmlToBinary (xml, state);
    }

    setState (state);
    return true;
}

// Returns an empty string when nothing is wrong, otherwise the reason. Blocks that are absent are
// not an error, and XML with other tags is not examined.
juce::String CvHostedPlugin::checkStateXml (const juce::XmlElement& xml)
{
    if (xml.hasTagName (rawStateTag))
    {
        const auto problem = checkBase64Block (xml.getAllSubText());
        return problem.isEmpty() ? problem : "the raw state: " + problem;
    }

    if (! xml.hasTagName (vst3StateTag))
        return {};

    for (const auto* tag : { vst3ComponentTag, vst3ControllerTag })
    {
        if (auto* block = xml.getChildByName (tag))
        {
            const auto problem = checkBase64Block (block->getAllSubText());

            if (problem.isNotEmpty())
                return juce::String (tag) + ": " + problem;
        }
    }

    // Only a JUCE plug-in's component state is binary XML.
    if (auto* component = xml.getChildByName (vst3ComponentTag))
    {
        juce::MemoryBlock blob;
        // Decoded only after the loop above has accepted the block's size prefix.
        blob.fromBase64Encoding (component->getAllSubText().trim());

        if (CvOutsideXml::isBinaryXml (blob.getData(), (int) blob.getSize())
            && ! CvOutsideXml::isNestingWithin (CvOutsideXml::textOfBinary (blob.getData(), (int) blob.getSize())))
            return juce::String (vst3ComponentTag)
                   + ": the plug-in's state is not XML as states are written, or it nests "
                     "elements deeper than "
                   + juce::String (CvOutsideXml::maxNestingDepth) + " levels";
    }

    return {};
}

std::unique_ptr<juce::XmlElement> CvHostedPlugin::getProductStateXml()
{
    if (auto hostState = getStateXml())
        return unwrapProductStateXml (*hostState);

    return {};
}

// Undoes the layers from the outside in: base64 out of the host's XML, then any VST 2 headers,
// then binary XML to an element.
std::unique_ptr<juce::XmlElement> CvHostedPlugin::unwrapProductStateXml (const juce::XmlElement& hostState)
{
    const auto data = pluginDataOf (getComponentState (hostState));

    // JUCE's VST3 client appends its own private data after the plug-in's
    // binary XML; the binary XML header carries its length, so it is ignored.
    return CvOutsideXml::parseBinary (data.getData(), (int) data.getSize());
}

std::unique_ptr<juce::XmlElement> CvHostedPlugin::getProductRack()
{
    auto state = getProductStateXml();
    auto* rack = state != nullptr ? state->getChildByName ("modulation") : nullptr;
    // A copy, because the found element belongs to the state that is destroyed on return.
    return rack != nullptr ? std::make_unique<juce::XmlElement> (*rack) : nullptr;
}

bool CvHostedPlugin::setProductRack (const juce::XmlElement& rack, int timeoutMilliseconds)
{
    auto state = getProductStateXml();

    if (state == nullptr)
        return false;

    state->removeChildElement (state->getChildByName ("modulation"), true);
    // The state takes ownership of the element it is given, so it gets a copy of the caller's
    // rack.
    state->addChildElement (new juce::XmlElement (rack));
    return setProductStates ({ state.get() }, timeoutMilliseconds);
}

// Hands over the states one after another without dispatching messages in between, then waits for
// the rack to be rebuilt. False when a state is refused or the time runs out.
bool CvHostedPlugin::setProductStates (const std::vector<const juce::XmlElement*>& states, int timeoutMilliseconds)
{
    // Until a rack is rebuilt, the state the plug-in gives back carries the
    // rack as it came; a rebuilt rack is written by the product, which drops
    // attributes it does not know. A mark on each rack handed over therefore
    // tells when the rebuild has happened.
    static constexpr const char* notYetRebuilt = "corvaneHostNotYetRebuilt";
    static constexpr int pollMilliseconds = 20;

    for (const auto* state : states)
    {
        // The mark goes on a copy, so the caller's XML stays as it was.
        juce::XmlElement marked (*state);

        if (auto* rack = marked.getChildByName ("modulation"))
            rack->setAttribute (notYetRebuilt, 1);

        if (! setStateXml (marked))
            return false;
    }

    // The first check comes before any waiting: a timeout of 100 gives six checks, at 0, 20 and so
    // on up to 100. Only the requested pauses are counted, not the time the checks take.
    for (int waited = 0; waited <= timeoutMilliseconds; waited += pollMilliseconds)
    {
        const auto current = getProductRack();

        // A state without a rack does not count as rebuilt.
        if (current != nullptr && ! current->hasAttribute (notYetRebuilt))
            return true;

        pumpMessages (pollMilliseconds);
    }

    return false;
}

juce::MemoryBlock CvHostedPlugin::getComponentState (const juce::XmlElement& hostState)
{
    if (! hostState.hasTagName (vst3StateTag))
        return {};

    auto* component = hostState.getChildByName (vst3ComponentTag);

    // Missing, malformed and undecodable components all give an empty block, so callers need only
    // one test.
    if (component == nullptr || checkBase64Block (component->getAllSubText()).isNotEmpty())
        return {};

    juce::MemoryBlock blob;

    if (! blob.fromBase64Encoding (component->getAllSubText().trim()))
        return {};

    return blob;
}

// The counterpart of unwrapProductStateXml, without the VST 2 headers.
std::unique_ptr<juce::XmlElement> CvHostedPlugin::wrapProductStateXml (const juce::XmlElement& productState)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (productState, blob);
    return wrapComponentState (blob);
}

// Gives the binary form that setState passes to a VST3 instance.
juce::MemoryBlock CvHostedPlugin::hostStateFor (const juce::MemoryBlock& componentState)
{
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (*wrapComponentState (componentState), hostState);
    return hostState;
}

//==============================================================================
void CvHostedPlugin::pumpMessages (int milliseconds)
{
    // Asks for an existing message manager only, so that none is created from the wrong thread. On
    // other threads, or without one, the time is simply slept through.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
        messageManager->runDispatchLoopUntil (milliseconds);
    else
        juce::Thread::sleep (milliseconds);
}
