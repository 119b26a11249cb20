#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CvCredits;

// The about box: a small window of its own, always on top, that holds the
// credits panel and takes on its size. Closing it only hides it.
class CvCreditsWindow : public juce::DocumentWindow
{
public:
    explicit CvCreditsWindow (CvCredits* credits);
    ~CvCreditsWindow() override;

    void closeButtonPressed() override;
    // Hidden and taken off the desktop.
    void dismiss();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvCreditsWindow)
};
