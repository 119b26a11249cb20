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
    colours[editingBackground] = juce::Colours::white.withAlpha (0.3f);
    colours[foreground] = juce::Colour (0xff000000u);
}
