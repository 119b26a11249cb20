#pragma once

#include "framework/controls/CvParameterLabel.h"
#include "framework/controls/CvSlider.h"

#include <memory>

// A knob with its parameter's value text in its middle. The text takes no
// clicks; with labelEditableOnDoubleClick set, a double-click on it opens a
// text editor for a typed value.
class CvLabeledSlider : public CvSlider
{
public:
    explicit CvLabeledSlider (const juce::String& name);
    ~CvLabeledSlider() override;

    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void resized() override;
    void updateFromParameter() override;

    CvParameterLabel* getParameterLabel() const noexcept { return parameterLabel.get(); }
    // The height of the value text's font; repaints only when it changes.
    void setLabelFontHeight (float height);

    std::unique_ptr<CvParameterLabel> parameterLabel;
    int labelHeight = 24;
    int textLength = 3;
    bool labelEditableOnDoubleClick = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvLabeledSlider)
};
