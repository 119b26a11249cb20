#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Counts the repaints that reach a component, through its cached image. The
// component owns it once given it with setCachedComponentImage, which itself
// repaints once.
struct CvRepaintCounter : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}

    int count = 0;
};
