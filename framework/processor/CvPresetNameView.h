#pragma once

// What the processor asks of the open editor's preset bar, which registers
// itself (CvPluginProcessor::setPresetMenu): to show the preset name anew
// after a state or preset was loaded. Message thread only.
class CvPresetNameView
{
public:
    virtual void updatePresetName() = 0;

protected:
    ~CvPresetNameView() = default;
};
