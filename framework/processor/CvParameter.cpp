/*
 * Keeps a parameter's normalised and real values in step, adds modulation on reading, and converts
 * between values and text. A host write enters at setValue, which stores both values and then
 * tells the owner; setValueAndForward also passes the value on to the linked automation slot.
 * setNormalisedValue and setScaledValue update each other only when asked to notify, and pass
 * false on, so the pair cannot call each other endlessly. Each store is followed by
 * noteValueChanged, so a change shows up in a shared count.
 */
#include "framework/processor/CvParameter.h"

#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvModulationManager.h"
#include "framework/processor/CvModulationSocket.h"
#include "framework/processor/CvNumberText.h"
#include "framework/processor/CvPluginProcessor.h"

#include <cmath>

namespace
{
    constexpr int unlimitedSteps = 0x7fffffff;
    constexpr float defaultMinusInfinityThreshold = -120.0f;

    // Generic parameters never show more than three decimals; a host that asks
    // for a shorter text gets fewer.
    int genericDecimals (int maximumStringLength)
    {
        return juce::jmin (maximumStringLength, 3);
    }
}

// Virtual calls made in here reach this class's own setters, so a subclass with another rule for
// its real value has to store it again in its own constructor, as CvParameterComboBox does.
CvParameter::CvParameter (const juce::String& id, float defaultNormalised, Mapping toRealMapping,
                          Mapping toNormalisedMapping, const juce::String& unitWord, const juce::String& xml)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (id, 0), id),
      displayName (id)
{
    // The mappings come before the setters, because mapToReal would otherwise hand the normalised
    // value through unchanged.
    toReal = std::move (toRealMapping);
    toNormalised = std::move (toNormalisedMapping);
    unit = unitWord;

    // Both setters: the first may do nothing when the default equals the
    // initial 0, the second always puts the real value in place.
    setNormalisedValue (defaultNormalised, true);
    setScaledValue (static_cast<float> (mapToReal (defaultNormalised)), false);

    locked = false;
    numSteps = unlimitedSteps;
    xmlName = (xml == "xml") ? id : xml;
    defaultValue = defaultNormalised;
    minusInfinityThreshold = defaultMinusInfinityThreshold;
    notAutomatable = false;
    shortName = displayName;
}

CvParameter::CvParameter (const juce::String& id)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (id, 0), id),
      displayName (id)
{
}

CvParameter::~CvParameter()
{
    // The control may already be gone; a dying parameter has nothing to show.
    control = nullptr;

    // The slot keeps bare pointers to its linked parameters, so this one has to leave the list
    // before it goes.
    if (modulationSlot != nullptr)
        modulationSlot->removeLinkedParameter (this);

    modulationSlot = nullptr;
}

//==============================================================================
float CvParameter::getValue() const
{
    return getNormalisedValue();
}

void CvParameter::setValue (float newValue)
{
    // Stores first, so the owner finds the new value in place when it is called; it is told even
    // when the value was already held.
    setNormalisedValue (newValue, true);

    if (owner != nullptr)
        owner->parameterValueSet (this, newValue);
}

float CvParameter::getDefaultValue() const
{
    return defaultValue;
}

juce::String CvParameter::getName (int maximumStringLength) const
{
    if (displayName.length() <= maximumStringLength || shortName.isEmpty())
        return displayName;

    return shortName;
}

juce::String CvParameter::getLabel() const
{
    // The unit is part of every text.
    return {};
}

int CvParameter::getNumSteps() const
{
    return numSteps;
}

bool CvParameter::isAutomatable() const
{
    return ! notAutomatable;
}

//==============================================================================
void CvParameter::setScaledValueClamped (float newRealValue, bool notify)
{
    // A mapping may fall as well as rise, so the ends are sorted before limiting: ends of 10 and 0
    // still give the range 0..10.
    const auto atStart = static_cast<float> (mapToReal (0.0));
    const auto atEnd = static_cast<float> (mapToReal (1.0));

    setScaledValue (juce::jlimit (juce::jmin (atStart, atEnd), juce::jmax (atStart, atEnd), newRealValue), notify);
}

void CvParameter::setScaledValue (float newRealValue, bool notify)
{
    realValue.store (newRealValue, std::memory_order_relaxed);
    noteValueChanged();

    // The real value stays exactly as given; only its normalised counterpart is limited. Passing
    // false keeps setNormalisedValue from mapping back and overwriting it with the result of a
    // round trip. Without a toNormalised mapping the normalised value is left alone.
    if (notify && hasToNormalised())
        setNormalisedValue (juce::jlimit (0.0f, 1.0f, static_cast<float> (mapToNormalised (newRealValue))), false);
}

void CvParameter::setNormalisedValue (float normalised, bool notify)
{
    // A value that is not a number says nothing: keep the one we have.
    if (! std::isfinite (normalised))
        return;

    const auto clamped = juce::jlimit (0.0f, 1.0f, normalised);

    // An unchanged value ends here even with notify set, so a real value set on its own through
    // setScaledValue is not recomputed.
    if (clamped == getNormalisedValue())
        return;

    normalisedValue.store (clamped, std::memory_order_relaxed);
    noteValueChanged();

    if (notify)
        setScaledValue (static_cast<float> (mapToReal (clamped)), false);
}

float CvParameter::toScaledValue (float normalised) const
{
    return static_cast<float> (mapToReal (normalised));
}

void CvParameter::setAutomationBadge (const CvAutomationBadge& badge)
{
    automationBadge = badge;

    if (control != nullptr)
        control->repaint();
}

//==============================================================================
float CvParameter::getScaledValueWithSum (float sum) const
{
    // The sum is limited before mapping: 0.8 plus 0.5 maps as 1.0, the end of the range. The call
    // is virtual, so CvParameterBoolean can answer by its own rule.
    return toScaledValue (juce::jlimit (0.0f, 1.0f, getNormalisedValue() + sum));
}

float CvParameter::getModulationSumThroughSocket() const noexcept
{
    return inputPin->isSocketEnabled() ? inputPin->getValue() : 0.0f;
}

void CvParameter::setValueFromUI (float normalised)
{
    if (isAutomatable())
        setValueNotifyingHost (normalised);
    else
        setValue (normalised);
}

void CvParameter::setValueAndForward (float normalised)
{
    setValue (normalised);

    if (modulationSlot != nullptr)
        modulationSlot->setValueFromUI (normalised);
}

void CvParameter::setValueFromKnob (float normalised)
{
    if (normalised != getValue())
        setValueAndForward (normalised);
}

void CvParameter::createInputPin (CvModulationManager* manager, float placementX, float placementY)
{
    if (manager == nullptr)
        return;

    auto socket = manager->createInputSocket (xmlName, placementX, placementY);
    // These pointers are taken before the move below empties the local one. They point into the
    // socket and hold only while inputPin owns it, which getModulationSum checks by comparing
    // inputPin with knownSocket.
    knownSocket = socket.get();
    knownSocketSum = &socket->getValueStore();
    knownSocketEnabled = &socket->getEnabledStore();
    socket->setReadingChanges (readingChanges);
    inputPin = std::move (socket);
}

void CvParameter::noteValueChanged() noexcept
{
    CvModulationSocket::noteReadingChange (readingChanges);
}

void CvParameter::setReadingChanges (std::atomic<std::uint32_t>* changes) noexcept
{
    // Kept as well as passed on, so a socket created later receives it in createInputPin and the
    // two calls may come in either order.
    readingChanges = changes;

    if (inputPin != nullptr)
        inputPin->setReadingChanges (changes);
}

//==============================================================================
juce::String CvParameter::getCurrentText (int maximumStringLength) const
{
    return getText (getValue(), maximumStringLength);
}

juce::String CvParameter::getText (float normalised, int maximumStringLength) const
{
    const auto real = static_cast<float> (mapToReal (normalised));

    // The unit word selects a format and is not always printed. Here the real value is in seconds,
    // and formatTime chooses between ms and s.
    if (unit == "ms")
        return formatTime (real);

    if (unit == "dB")
        return formatDecibels (real) + " dB";

    if (unit == "active")
        return std::abs (real) < 0.00001f ? "Disabled" : "Enabled";

    if (unit == "sidechain")
        return std::abs (real) < 0.00001f ? "Internal" : "External";

    // OFF depends on the normalised position, not the frequency: the lowest thousandth here, the
    // highest thousandth for HzLP.
    if (unit == "HzHP")
        return normalised < 0.001f ? "OFF" : formatFrequency (real);

    if (unit == "HzLP")
        return normalised > 0.999f ? "OFF" : formatFrequency (real);

    if (unit == "MIDI")
        return formatNoteName (real);

    if (unit == "Bypass")
    {
        if (real == 0.0f)
            return "Active";

        if (real == 1.0f)
            return "Bypass";

        if (real == 2.0f)
            return "MIDI Only";
    }
    else if (unit == "%")
    {
        return CvNumberText::fixed (real, 1) + " %";
    }
    else if (unit == "% Bipolar")
    {
        // Here the real value is a fraction, so 0.5 becomes 50 percent; under plain "%" it is
        // already a percentage.
        return CvNumberText::fixed (100.0 * real, 1) + " %";
    }

    return CvNumberText::fixed (real, genericDecimals (maximumStringLength)) + " " + unit;
}

bool CvParameter::readTypedNumber (const juce::String& text, float& number)
{
    // Signs, blanks and units are never accepted.
    if (text.isEmpty() || ! text.containsOnly ("1234567890."))
        return false;

    number = static_cast<float> (text.getDoubleValue());
    return true;
}

float CvParameter::getValueForText (const juce::String& text) const
{
    // Whatever is not taken leaves the stored value as it is: answering the
    // modulated value would write the modulation into the stored one.
    float typed = 0.0f;

    if (! readTypedNumber (text, typed))
        return getNormalisedValue();

    // Compared in single precision, as the value is stored, so that typing the
    // end of the range (0.1 for a 0..0.1 s range) is not lost to the widening
    // of 0.1f.
    const auto atStart = static_cast<float> (mapToReal (0.0));
    const auto atEnd = static_cast<float> (mapToReal (1.0));

    if (typed < juce::jmin (atStart, atEnd) || typed > juce::jmax (atStart, atEnd))
        return getNormalisedValue();

    return juce::jlimit (0.0f, 1.0f, static_cast<float> (mapToNormalised (typed)));
}

//==============================================================================
juce::String CvParameter::formatTime (float seconds, bool threeDecimalsFromOneSecond)
{
    // The magnitude picks the format, so negative times are treated like positive ones: 0.005
    // gives milliseconds with two decimals, 0.05 with one, 0.25 whole milliseconds, and 25 gives
    // seconds with two decimals, or three with the flag.
    const double magnitude = std::abs (seconds);

    if (magnitude < 0.00001)
        return "0 ms";

    if (magnitude < 0.01)
        return CvNumberText::fixed (1000.0 * seconds, 2) + " ms";

    if (magnitude < 0.1)
        return CvNumberText::fixed (1000.0 * seconds, 1) + " ms";

    if (magnitude < 1.0)
        return CvNumberText::plain (CvMappingCurves::nearest (1000.0 * seconds)) + " ms";

    if (magnitude < 10.0 || threeDecimalsFromOneSecond)
        return CvNumberText::fixed (seconds, 3) + " s";

    if (magnitude < 100.0)
        return CvNumberText::fixed (seconds, 2) + " s";

    return CvNumberText::fixed (seconds, 1) + " s";
}

juce::String CvParameter::formatDecibels (float decibels) const
{
    if (std::abs (decibels) < 0.00001f)
        return "0";

    if (decibels < minusInfinityThreshold || std::abs (decibels - minusInfinityThreshold) < 0.0001f)
        return "-inf";

    if (std::abs (decibels) < 100.0f)
        return CvNumberText::fixed (decibels, 1);

    // The cast drops the fraction towards zero, so -119.9 with the default threshold reads -119.
    return juce::String (static_cast<int> (decibels));
}

juce::String CvParameter::formatFrequency (float hz)
{
    // Below 1000 the fraction is cut, not rounded: 999.9 reads 999Hz. Above, 1250 becomes 1.25 and
    // 12500 becomes 12.5.
    if (hz < 1000.0f)
        return juce::String (static_cast<int> (hz)) + "Hz";

    if (hz < 10000.0f)
        return CvNumberText::fixed (hz / 1000.0, 2) + "kHz";

    return CvNumberText::fixed (hz / 1000.0, 1) + "kHz";
}

juce::String CvParameter::formatFrequencyShort (float hz)
{
    if (hz < 1000.0f)
        return juce::String (static_cast<int> (hz));

    if (hz < 10000.0f)
        return CvNumberText::fixed (hz / 1000.0, 2) + "k";

    return CvNumberText::fixed (hz / 1000.0, 1) + "k";
}

juce::String CvParameter::formatNoteName (float note)
{
    static const char* const names[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };

    // The fraction is dropped and the octaves start at -2: note 60 has remainder 0 and 60 / 12 - 2
    // = 3, giving C3; note 69 has remainder 9 and gives A3.
    const int noteNumber = static_cast<int> (note);
    const int remainder = noteNumber % 12;

    // C's remainder is negative below note 0; those all read as C.
    const char* name = remainder > 0 ? names[remainder] : names[0];

    return juce::String (name) + juce::String (noteNumber / 12 - 2);
}
