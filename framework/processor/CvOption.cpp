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
    if (std::isfinite (storedValue))
        value = static_cast<float> (juce::jlimit (0, juce::jmax (0, numItems - 1), static_cast<int> (storedValue)));
}
