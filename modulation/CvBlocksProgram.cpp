/*
 * Turns touches on a Lightpad into four control values per mode. Messages from the block's program
 * choose the mode, and touchChanged writes to that mode's row of values, which getOutput and
 * readOutputs then read. The rows of the other modes keep their last values, so returning to a
 * mode brings them back. For any other type of block nothing is registered and the values stay 0.
 */
#include "modulation/CvBlocksProgram.h"

#include <cmath>

namespace
{
    // Read by String::fromUTF8 without a length, so the included list has to end with a zero.
    const char programText[] = {
#include "CvBlocksProgramText.inc"
    };

    // The block's surface runs 0..2 across; its LEDs 0..14, in four columns of four.
    constexpr float ledsPerUnit = 0.5f * 15.0f;
    // Columns 0 to 3 belong to slider 0 and 12 to 15 to slider 3.
    constexpr int ledsPerSlider = 4;
} // namespace

CvBlocksProgram::CvBlocksProgram (blocks::Block& owner)
    : blocks::Block::Program (owner)
{
    // Cleared before the listeners are added, so no touch can be overwritten.
    for (auto& modeValues : values)
        for (auto& value : modeValues)
            value.store (0.0f);

    if (block.getType() != blocks::Block::lightPadBlock)
        return;

    listening = true;

    if (auto* surface = block.getTouchSurface())
        surface->addListener (this);

    for (auto* button : block.getButtons())
        button->addListener (this);

    block.addProgramEventListener (this);
}

CvBlocksProgram::~CvBlocksProgram()
{
    if (! listening)
        return;

    block.removeProgramEventListener (this);

    if (auto* surface = block.getTouchSurface())
        surface->removeListener (this);

    for (auto* button : block.getButtons())
        button->removeListener (this);
}

juce::String CvBlocksProgram::getProgramText()
{
    return juce::String::fromUTF8 (programText);
}

juce::String CvBlocksProgram::getLittleFootProgram()
{
    return getProgramText();
}

float CvBlocksProgram::getOutput (int i) const noexcept
{
    const int current = getMode();

    if (! juce::isPositiveAndBelow (current, (int) numModes) || ! juce::isPositiveAndBelow (i, numValues))
        return 0.0f;

    return getValue ((Mode) current, i);
}

void CvBlocksProgram::handleProgramEvent (blocks::Block&, const blocks::Block::ProgramEventMessage& message)
{
    // The block's word, kept to a mode there is.
    const int newMode = message.values[0];

    // readOutputs indexes the values by mode without a check, so a number out of range must not be
    // stored.
    if (juce::isPositiveAndBelow (newMode, (int) numModes))
        mode.store (newMode, std::memory_order_relaxed);
}

//==============================================================================
void CvBlocksProgram::touchChanged (blocks::TouchSurface&, const blocks::TouchSurface::Touch& touch)
{
    // A NaN would pass through jlimit into the values, and converting it to a column number is
    // undefined.
    if (! std::isfinite (touch.x) || ! std::isfinite (touch.y) || ! std::isfinite (touch.z))
        return;

    switch (getMode())
    {
        case pressureMap:
            // The first finger only; up is positive.
            if (touch.index != 1)
                break;

            // The surface's centre is zero: x = 1.5 gives 0.5, and y = 0.5 gives 0.5 upwards.
            set (pressureMap, 0, touch.isTouchEnd ? 0.0f : juce::jlimit (-1.0f, 1.0f, touch.x - 1.0f));
            set (pressureMap, 1, touch.isTouchEnd ? 0.0f : juce::jlimit (-1.0f, 1.0f, 1.0f - touch.y));
            set (pressureMap, 2, touch.isTouchEnd ? 0.0f : juce::jlimit (0.0f, 1.0f, touch.z));
            set (pressureMap, 3, touch.isTouchEnd ? 0.0f : 1.0f);
            break;

        case sliders:
            handleSliderTouch (touch);
            break;

        case toggles:
            // Only the start of a touch flips a pad, so holding or sliding changes nothing.
            if (touch.isTouchStart)
            {
                const int quadrant = quadrantAt (touch.x, touch.y);
                set (toggles, quadrant, getValue (toggles, quadrant) != 0.0f ? 0.0f : 1.0f);
            }
            break;

        case pressurePads:
            handlePadTouch (touch);
            break;

        default:
            break;
    }
}

void CvBlocksProgram::handleSliderTouch (const blocks::TouchSurface::Touch& touch) noexcept
{
    const int column = (int) (touch.x * ledsPerUnit);

    // Column 15 is reached at the right edge, where x = 2 gives 2 * 7.5, and still falls to slider
    // 3. The end of a touch gets no special case, so a slider holds its level.
    if (column < 0 || column > 15)
        return;

    // 1 at the top edge, 0 at the bottom.
    set (sliders, column / ledsPerSlider, juce::jlimit (0.0f, 1.0f, 1.0f - touch.y * 0.5f));
}

void CvBlocksProgram::handlePadTouch (const blocks::TouchSurface::Touch& touch) noexcept
{
    const int quadrant = quadrantAt (touch.x, touch.y);
    set (pressurePads, quadrant, juce::jlimit (0.0f, 1.0f, touch.z));

    // Fingers beyond the tracked ones still press pads, but the pad they leave is not remembered.
    if (! juce::isPositiveAndBelow (touch.index, numTrackedTouches))
        return;

    auto& remembered = padOfTouch[(size_t) touch.index];

    if (touch.isTouchEnd)
    {
        // Forgotten, so the next touch with this index has no earlier pad to let go.
        remembered = -1;
        return;
    }

    // A finger that slid into another pad lets go of the one it left.
    if (remembered >= 0 && remembered != quadrant)
        set (pressurePads, remembered, 0.0f);

    remembered = quadrant;
}
