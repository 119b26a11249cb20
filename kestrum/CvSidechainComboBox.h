#pragma once

#include "framework/controls/CvComboBox.h"
#include "kestrum/CvSidechainSelector.h"

#include <array>

class CvColourScheme;

/**
    The choice box of the "Sidechain" parameter ("Input", "Sidechain") with a
    dot per channel of the chosen source at its right end, showing each
    channel's block level. The editor's timer feeds it the channel counts and
    levels the audio thread publishes; everything here runs on the message
    thread.
*/
class CvSidechainComboBox : public CvComboBox, private juce::Timer
{
public:
    static constexpr int maxMeters = 4;
    static constexpr int meterSpacing = 16;
    // The dots' visibility settles this long after the last count update.
    static constexpr int settleMilliseconds = 40;
    static constexpr int inputItemIndex = 0;
    static constexpr int sidechainItemId = 2;

    explicit CvSidechainComboBox (const juce::String& name);
    ~CvSidechainComboBox() override;

    // Relays the dots out when either count changed; the visibility follows
    // settleMilliseconds after the last change of the counts or the choice.
    void setChannelCounts (int mainCount, int sidechainCount);
    int getMainChannelCount() const noexcept { return mainChannels; }
    int getSidechainChannelCount() const noexcept { return sidechainChannels; }

    // The dot at index (main channels first, then the sidechain's) shows an
    // RMS level.
    void setMeterLevel (int index, float rms);
    // Only the dots of the chosen source show.
    void updateVisibleMeters();
    void setColourScheme (CvColourScheme* scheme);

    CvSidechainSelector::Meter& getMeter (int index) noexcept { return *meters[(size_t) index]; }

    // 0..1 for an RMS level: the cube of its place on the -120..0 dB scale.
    static float levelForRms (float rms) noexcept;

    void resized() override;

private:
    void timerCallback() override;
    void layoutMeters();
    void placeMeters (int first, int count);

    std::array<std::unique_ptr<CvSidechainSelector::Meter>, maxMeters> meters;
    int mainChannels = 2;
    int sidechainChannels = 2;
    // The choice the dots' visibility was last worked out for.
    int visibleFor = -2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvSidechainComboBox)
};
