#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

class CvPluginProcessor;
class CvParameterModulation;
class CvModulationManager;
class CvModulationSocket;

// What a control draws when its parameter is linked to an automation slot.
struct CvAutomationBadge
{
    int slotIndex = -1;
    bool shown = false;
    juce::uint32 colour = 0;
};

// One parameter of the framework: a normalised value in 0..1 that the host,
// the state and the controls exchange, and a real value in the parameter's unit
// that the DSP reads. Modulation reaches the DSP through getScaledValue() and
// is never written back into either value.
class CvParameter : public juce::AudioProcessorParameterWithID
{
public:
    using Mapping = std::function<double (double)>;

    // Full form: the id is the parameter ID and full name; an xml name of "xml"
    // stands for the id.
    CvParameter (const juce::String& id, float defaultNormalised, Mapping toReal, Mapping toNormalised,
                 const juce::String& unit, const juce::String& xmlName);

    // Id-only form: every other field at its default; subclasses fill them in.
    explicit CvParameter (const juce::String& id);

    ~CvParameter() override;

    // juce::AudioProcessorParameter
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override;

    // The framework's own virtual interface.
    virtual void setScaledValueClamped (float realValue, bool notify);
    virtual void setScaledValue (float realValue, bool notify);
    virtual void setNormalisedValue (float normalised, bool notify);
    virtual juce::String getCurrentText (int maximumStringLength) const;
    virtual float toScaledValue (float normalised) const;
    virtual void setAutomationBadge (const CvAutomationBadge& badge);

    // The real value, with the socket's modulation added in the normalised
    // domain unless ignoreModulation is set. Every DSP read goes through it,
    // and the modulation pass several times per sample: inline up to the
    // mapping.
    float getScaledValue (bool ignoreModulation = false) const
    {
        if (! ignoreModulation)
        {
            const float sum = getModulationSum();

            if (sum != 0.0f)
                return getScaledValueWithSum (sum);
        }

        return realValue.load (std::memory_order_relaxed);
    }

    // The normalised value with modulation added, clamped to 0..1. The
    // modulators read their own knobs through it during the pass.
    float getModulatedValue() const
    {
        const float sum = getModulationSum();
        return sum != 0.0f ? juce::jlimit (0.0f, 1.0f, getNormalisedValue() + sum) : getNormalisedValue();
    }

    float getNormalisedValue() const noexcept { return normalisedValue.load (std::memory_order_relaxed); }

    // How controls, the state reader, reset and randomise set a value: through
    // the host when automatable, directly otherwise.
    void setValueFromUI (float normalised);
    // setValue, then forward to the linked automation slot so the host records it.
    void setValueAndForward (float normalised);
    // A modulator knob's move: setValueAndForward, unless the parameter holds
    // the value already. A knob restored from a state reports its move only
    // later, when a state set since may have given the slot a value of its own.
    void setValueFromKnob (float normalised);

    void createInputPin (CvModulationManager* manager, float placementX, float placementY);

    // The count the processor's readings compare: this parameter and its
    // socket add to it whenever their value changes.
    void setReadingChanges (std::atomic<std::uint32_t>* changes) noexcept;
    CvModulationSocket* getInputPin() const noexcept { return inputPin.get(); }

    // Shared text formatters.
    // Pendrel writes every time of a second and more with three decimals;
    // Kestrum uses fewer as the time grows.
    static juce::String formatTime (float seconds, bool threeDecimalsFromOneSecond = false);
    juce::String formatDecibels (float decibels) const;
    static juce::String formatFrequency (float hz);
    static juce::String formatFrequencyShort (float hz);
    static juce::String formatNoteName (float note);

    double mapToReal (double normalised) const { return toReal ? toReal (normalised) : normalised; }
    double mapToNormalised (double real) const { return toNormalised ? toNormalised (real) : real; }
    bool hasToNormalised() const noexcept { return static_cast<bool> (toNormalised); }

    // Plain fields, read and written by the processor, the products and controls.
    bool locked = false;
    bool notAutomatable = false;
    juce::String unit;
    juce::String displayName;
    juce::String shortName;
    juce::String xmlName;
    Mapping toReal;
    Mapping toNormalised;
    float minusInfinityThreshold = -120.0f;
    float defaultValue = 0.0f;
    int numSteps = 0x7fffffff;
    CvPluginProcessor* owner = nullptr;
    float randomMin = 0.0f;
    float randomMax = 1.0f;
    bool randomizable = true;
    CvParameterModulation* modulationSlot = nullptr;
    juce::Component* control = nullptr;
    CvAutomationBadge automationBadge;
    // The host's last highlight request for this parameter's control.
    juce::AudioProcessorEditor::ParameterControlHighlightInfo hostHighlight { -1, false, {} };

protected:
    // A typed value is taken only when it is a plain unsigned number; true
    // with the number read as a float, false for any other text.
    static bool readTypedNumber (const juce::String& text, float& number);

    std::atomic<float> normalisedValue { 0.0f };
    std::atomic<float> realValue { 0.0f };
    std::unique_ptr<CvModulationSocket> inputPin;

    // After every store of a value.
    void noteValueChanged() noexcept;

private:
    // The socket's sum while it is enabled, else 0. The socket createInputPin
    // made is read through its stores, without a call into the socket.
    float getModulationSum() const noexcept
    {
        if (inputPin == nullptr)
            return 0.0f;

        if (inputPin.get() != knownSocket)
            return getModulationSumThroughSocket();

        return knownSocketEnabled->load (std::memory_order_relaxed) ? knownSocketSum->load (std::memory_order_relaxed)
                                                                    : 0.0f;
    }

    float getModulationSumThroughSocket() const noexcept;
    float getScaledValueWithSum (float sum) const;

    // The socket createInputPin made, with its sum and enabled flag, so that
    // the inline read makes no call. A socket put in place another way is
    // read through the out-of-line path.
    const CvModulationSocket* knownSocket = nullptr;
    const std::atomic<float>* knownSocketSum = nullptr;
    const std::atomic<bool>* knownSocketEnabled = nullptr;
    std::atomic<std::uint32_t>* readingChanges = nullptr;

    // Whoever remembers a parameter past its own lifetime (the last
    // right-clicked control, an open menu) holds it weakly.
    JUCE_DECLARE_WEAK_REFERENCEABLE (CvParameter)
};

// One of the sixteen "Modulation Control" automation slots, through which
// modulator controls become host-automatable.
class CvParameterModulation : public CvParameter
{
public:
    explicit CvParameterModulation (int slotIndex);
    ~CvParameterModulation() override;

    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    void setAutomationBadge (const CvAutomationBadge& badge) override;

    void addLinkedParameter (CvParameter* parameter);
    void removeLinkedParameter (CvParameter* parameter);
    void updateLinkedControls();
    // Audio thread: pushes a changed host value to every linked parameter.
    void pushValueToLinkedParameters();

    const int slotIndex;
    const juce::String slotNumberText;
    juce::Array<CvParameter*> linkedParameters;
    float lastPushedValue = 0.0f;

private:
    // Copies this slot's badge into a linked parameter; its control repaints
    // only when that changes what it draws.
    void showBadgeOf (CvParameter& parameter);
};
