#pragma once

#include "framework/processor/CvOptionsFile.h"

// One of a product's global options set in its options file for as long as
// this lives, then put back as it was (or taken out again). Products read
// their options when an instance is created, so it must outlive the instance.
class CvScopedProductOption
{
public:
    CvScopedProductOption (const juce::String& productName, const juce::String& optionKey, double value)
        : product (productName),
          key (optionKey)
    {
        const auto file = CvOptionsFile::open (product);
        hadValue = file->containsKey (key);
        previous = file->getValue (key);
        file->setValue (key, value);
        file->saveIfNeeded();
    }

    ~CvScopedProductOption()
    {
        const auto file = CvOptionsFile::open (product);

        if (hadValue)
            file->setValue (key, previous);
        else
            file->removeValue (key);

        file->saveIfNeeded();
    }

    const juce::String& getProductName() const noexcept { return product; }

private:
    juce::String product;
    juce::String key;
    bool hadValue = false;
    juce::String previous;

    JUCE_DECLARE_NON_COPYABLE (CvScopedProductOption)
};
