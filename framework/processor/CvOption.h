#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// A global setting that belongs to the user rather than to a project; stored
// in the product's options file under its key.
class CvOption
{
public:
    CvOption() = default;
    virtual ~CvOption() = default;

    void setKey (const juce::String& newKey) { key = newKey; }
    void setName (const juce::String& newName) { name = newName; }
    void setDescription (const juce::String& newDescription) { description = newDescription; }

    // Values read from the options file pass through here: a number that is
    // not finite is ignored.
    virtual void setValueFromStorage (double storedValue);

    juce::String key { "optionundefined" };
    juce::String name { "Undefined Option" };
    juce::String description { "This option is undefined" };
    // Read by the audio thread every block while the options menu may write it.
    std::atomic<float> value { 0.0f };
};

// An option whose value is the index of one of its items.
class CvComboBoxOption : public CvOption
{
public:
    explicit CvComboBoxOption (int numItems);

    // Keeps a stored index within the items.
    void setValueFromStorage (double storedValue) override;

    const int numItems;
    juce::StringArray itemNames;
};
