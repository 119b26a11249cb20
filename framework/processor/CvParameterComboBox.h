#pragma once

#include "framework/processor/CvParameter.h"

// A choice among named items. The real value is the item index; the
// normalised value is index / (count - 1), the mapping the combo box control
// writes.
class CvParameterComboBox : public CvParameter
{
public:
    CvParameterComboBox (const juce::String& id, float defaultNormalised, int numItems, const juce::String& xmlName);

    void setScaledValue (float itemIndex, bool notify) override;
    void setNormalisedValue (float normalised, bool notify) override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    juce::String getCurrentText (int maximumStringLength) const override;

    // A host lists the items and automates only whole steps. The texts are
    // read afresh: the product names the items after construction.
    bool isDiscrete() const override { return true; }
    juce::StringArray getAllValueStrings() const override { return itemNames; }

    int getNumItems() const noexcept { return itemNames.size(); }
    void setItemName (int itemIndex, const juce::String& text);

    // The normalised value of the first item named exactly text; 0 when none is.
    float getValueForItemText (const juce::String& text) const;

    juce::StringArray itemNames;

private:
    int indexForNormalised (float normalised) const;
    float normalisedForIndex (float itemIndex) const;
};
