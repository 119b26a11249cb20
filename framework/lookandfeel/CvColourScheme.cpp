#include "framework/lookandfeel/CvColourScheme.h"

CvColourScheme::CvColourScheme()
{
    for (auto& c : colours)
        c = juce::Colour (0x00000000u);

    resetToDefaults();
}

void CvColourScheme::resetToDefaults()
{
    colours[reserved0] = juce::Colour (0xffdd0b0bu);
    colours[secondary] = juce::Colour (0xff808080u);
    colours[accent] = juce::Colour (0xffdd0b0bu);
    colours[background] = juce::Colour (0xffffffffu);
    colours[text] = juce::Colour (0xff000000u);
    // White at alpha 0.3 stored as the byte 76, not left to a float rounding.
    colours[editingBackground] = juce::Colour (0x4cffffffu);
    colours[foreground] = juce::Colour (0xff000000u);
}
