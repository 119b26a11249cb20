/*
 * Turns stored numbers into option values, which for a combo box means a whole index within its
 * items.
 */
#include "framework/processor/CvOption.h"

#include <cmath>

void CvOption::setValueFromStorage (double storedValue)
{
    if (std::isfinite (storedValue))
        value = static_cast<float> (storedValue);
}

CvComboBoxOption::CvComboBoxOption (int itemCount)
    : numItems (itemCount)
{
    for (int i = 0; i < numItems; ++i)
        itemNames.add ("ComboItemName");
}

void CvComboBoxOption::setValueFromStorage (double storedValue)
{
    // Clamped before the int cast, which is undefined for doubles beyond int's range; with 3
    // items, 7.9 gives 2.
    if (std::isfinite (storedValue))
        value = static_cast<float> (
            static_cast<int> (juce::jlimit (0.0, (double) juce::jmax (0, numItems - 1), storedValue)));
}
