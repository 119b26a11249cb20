#include "kestrum/CvSidechainComboBox.h"

#include "framework/dsp/CvDecibels.h"

#include <cmath>

CvSidechainComboBox::CvSidechainComboBox (const juce::String& name)
    : CvComboBox (name)
{
    for (auto& meter : meters)
    {
        meter = std::make_unique<CvSidechainSelector::Meter>();
        addAndMakeVisible (*meter);
    }
}

CvSidechainComboBox::~CvSidechainComboBox()
{
    stopTimer();
}

float CvSidechainComboBox::levelForRms (float rms) noexcept
{
    const auto db = CvDecibels::gainToDb (rms);
    const auto place = db / 120.0 + 1.0;
    return (float) juce::jlimit (0.0, 1.0, place * place * place);
}

void CvSidechainComboBox::setChannelCounts (int mainCount, int sidechainCount)
{
    const auto countsChanged = mainCount != mainChannels || sidechainCount != sidechainChannels;

    if (countsChanged)
    {
        mainChannels = mainCount;
        sidechainChannels = sidechainCount;
        layoutMeters();
    }

    // Fed on every editor tick: with the counts and the choice as the dots
    // last showed them there is nothing to settle, and no timer to wake.
    if (countsChanged || getSelectedItemIndex() != visibleFor || isTimerRunning())
        startTimer (settleMilliseconds);
}

void CvSidechainComboBox::setMeterLevel (int index, float rms)
{
    if (juce::isPositiveAndBelow (index, maxMeters))
        meters[(size_t) index]->setLevel (levelForRms (rms));
}

void CvSidechainComboBox::updateVisibleMeters()
{
    visibleFor = getSelectedItemIndex();
    const auto inputChosen = visibleFor == inputItemIndex;

    for (int i = 0; i < maxMeters; ++i)
        meters[(size_t) i]->setVisible ((i < mainChannels) == inputChosen && i < mainChannels + sidechainChannels);
}

void CvSidechainComboBox::setColourScheme (CvColourScheme* scheme)
{
    for (auto& meter : meters)
        meter->setColourScheme (scheme);
}

void CvSidechainComboBox::timerCallback()
{
    updateVisibleMeters();
    stopTimer();
}

void CvSidechainComboBox::resized()
{
    CvComboBox::resized();
    layoutMeters();
}

void CvSidechainComboBox::layoutMeters()
{
    placeMeters (0, mainChannels);
    placeMeters (mainChannels, sidechainChannels);
}

void CvSidechainComboBox::placeMeters (int first, int count)
{
    // The dots of one source end at the box's right edge; a single one sits
    // a little further in.
    const auto size = getHeight();
    auto x = getWidth() - meterSpacing * count - 8 - (count == 1 ? 8 : 0);

    for (int i = first; i < first + count && i < maxMeters; ++i, x += meterSpacing)
        if (i >= 0)
            meters[(size_t) i]->setBounds (x, 0, size, size);
}
