/*
 * Holds a choice from a list, with the item index as the real value. Both setters of CvParameter
 * are replaced, because the mappings passed to it return their input and would store 0.5 where an
 * index belongs. indexForNormalised and normalisedForIndex do the conversion instead.
 */
#include "framework/processor/CvParameterComboBox.h"

#include <cmath>

#include "framework/processor/CvMappingCurves.h"

CvParameterComboBox::CvParameterComboBox (const juce::String& id, float defaultNormalised, int numItems,
                                          const juce::String& xml)
    : CvParameter (id, defaultNormalised, CvMappingCurves::passThrough, CvMappingCurves::passThrough, {}, xml)
{
    // At least one item is made, so the highest index starts at 0 or more.
    for (int i = 0; i < juce::jmax (1, numItems); ++i)
        itemNames.add ("ComboItemName");

    shortName = xmlName;
    numSteps = itemNames.size();
    // The base constructor left the default itself as the real value; with the list filled it can
    // become an index: 0.5 among three items gives 1.
    realValue.store (static_cast<float> (indexForNormalised (getNormalisedValue())), std::memory_order_relaxed);
}

int CvParameterComboBox::indexForNormalised (float normalised) const
{
    // Hosts, states and presets may hand in anything; the index stays a valid item.
    const auto index = static_cast<int> (CvMappingCurves::nearest ((double) (getNumItems() - 1) * normalised));
    return juce::jlimit (0, getNumItems() - 1, index);
}

float CvParameterComboBox::normalisedForIndex (float itemIndex) const
{
    // A single item would make the divisor below zero.
    if (getNumItems() < 2)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, itemIndex / static_cast<float> (getNumItems() - 1));
}

void CvParameterComboBox::setScaledValue (float itemIndex, bool notify)
{
    const auto index = juce::jlimit (0.0f, static_cast<float> (getNumItems() - 1), itemIndex);
    realValue.store (index, std::memory_order_relaxed);
    noteValueChanged();

    // Passing false leaves the index just stored untouched; index 1 of three items sets 0.5.
    if (notify)
        CvParameter::setNormalisedValue (normalisedForIndex (index), false);
}

void CvParameterComboBox::setNormalisedValue (float normalised, bool notify)
{
    if (! std::isfinite (normalised))
        return;

    const auto clamped = juce::jlimit (0.0f, 1.0f, normalised);

    if (clamped == getNormalisedValue())
        return;

    normalisedValue.store (clamped, std::memory_order_relaxed);

    if (notify)
        realValue.store (static_cast<float> (indexForNormalised (clamped)), std::memory_order_relaxed);

    // Counted once, after both stores, so the count does not move between them.
    noteValueChanged();
}

juce::String CvParameterComboBox::getText (float normalised, int) const
{
    return itemNames[indexForNormalised (normalised)];
}

juce::String CvParameterComboBox::getCurrentText (int) const
{
    // StringArray answers an empty text for an index outside the list.
    return itemNames[static_cast<int> (getScaledValue (true))];
}

void CvParameterComboBox::setItemName (int itemIndex, const juce::String& text)
{
    if (juce::isPositiveAndBelow (itemIndex, getNumItems()))
        itemNames.set (itemIndex, text);
}

float CvParameterComboBox::getValueForItemText (const juce::String& text) const
{
    const int index = itemNames.indexOf (text);
    return index < 0 ? 0.0f : normalisedForIndex (static_cast<float> (index));
}
