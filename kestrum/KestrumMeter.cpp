/*
 * Samples two engine levels per tick, maps them to 0..1 over 80 dB, keeps a held peak for each
 * side and paints bars with a peak line. The timer path runs from hiResTimerCallback through step
 * to stepSide, which leaves its results in relaxed atomics for paint to read. stepSide also
 * reports whether the picture moved, and only then is a repaint requested.
 */
#include "kestrum/KestrumMeter.h"

#include "framework/lookandfeel/CvColourScheme.h"

namespace
{
    constexpr float rangeDb = 80.0f;
}

KestrumMeter::KestrumMeter (CvColourScheme* scheme, const KestrumEngineReadings& engineReadings,
                            KestrumEngineReadings::Level leftLevel, KestrumEngineReadings::Level rightLevel)
    : colourScheme (scheme),
      readings (engineReadings),
      sources { leftLevel, rightLevel },
      outputMeter (leftLevel == KestrumEngineReadings::outputLeft)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    // Comes last in the constructor: a tick may arrive on the timer thread at once and reads the
    // members set above.
    startTimer (tickMilliseconds);
}

KestrumMeter::~KestrumMeter()
{
    // Waits for a step in progress: nothing it touches may go first.
    stopTimer();
}

void KestrumMeter::setStereo (bool shouldBeStereo)
{
    if (stereo == shouldBeStereo)
        return;

    stereo = shouldBeStereo;
    repaint();
}

void KestrumMeter::setZoom (float zoom)
{
    if (zoomFactor == zoom)
        return;

    zoomFactor = zoom;
    repaint();
}

float KestrumMeter::toScale (double levelDb) noexcept
{
    // -80 dB or less gives 0, -20 dB gives 0.75, and 0 dB or more gives 1.
    return (float) juce::jlimit (-80.0, 0.0, levelDb) / rangeDb + 1.0f;
}

float KestrumMeter::levelToY (float level, float zoom, float height) noexcept
{
    // Zooming keeps the top of the scale in place. At zoom 2 the bottom edge stands for 0.5, or
    // -40 dB, so a level of 0.75 lies at half height.
    const auto offset = 1.0f - 1.0f / zoom;
    return height - (level - offset) * zoom * height;
}

bool KestrumMeter::stepSide (Side side, double levelDb) noexcept
{
    const auto now = toScale (levelDb);
    const auto before = current[(size_t) side].load (std::memory_order_relaxed);
    const auto heldBefore = held[(size_t) side].load (std::memory_order_relaxed);
    auto shown = heldBefore;
    auto& counter = holdCounters[(size_t) side];

    // A rise takes the held line along at once and restarts the hold. Otherwise the line stays for
    // holdTicks steps and then sinks by fallPerTick a step, until the level passes it again.
    if (shown < now)
    {
        shown = now;
        counter = 0;
    }
    else if (counter < holdTicks)
    {
        ++counter;
    }
    else
    {
        shown -= fallPerTick;
    }

    current[(size_t) side].store (now, std::memory_order_relaxed);
    held[(size_t) side].store (shown, std::memory_order_relaxed);

    // A held line fallen out of sight at any zoom keeps falling unseen.
    return now != before || (shown != heldBefore && heldBefore > lowestVisibleHeld);
}

bool KestrumMeter::step() noexcept
{
    // Both sides are stepped before the results are joined: a short-circuiting || around the calls
    // would freeze the right side whenever the left one moved.
    const auto leftMoved = stepSide (left, readings.getLevelDb (sources[left]));
    const auto rightMoved = stepSide (right, readings.getLevelDb (sources[right]));
    return leftMoved || rightMoved;
}

void KestrumMeter::hiResTimerCallback()
{
    // A still meter (silence, or a held line below the bottom) asks for
    // nothing: the same picture again would only cost the message thread.
    if (step())
        repaintFromAnyThread();
}

void KestrumMeter::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = (float) getHeight();

    if (colourScheme == nullptr)
        return;

    g.fillAll (colourScheme->getBackgroundColour());

    const auto barColour = outputMeter ? juce::Colour (outputBarColour) : colourScheme->getAccentColour();
    g.setColour (CvColourScheme::withAlpha (barColour, barAlpha));

    // One pixel stays free between two bars: a width of 21 gives bars of 10 pixels at x = 0 and x
    // = 11.
    const auto barWidth = stereo ? (w - 1) / 2 : w;
    const int numBars = stereo ? 2 : 1;

    for (int bar = 0; bar < numBars; ++bar)
    {
        const auto side = (Side) bar;
        const auto x = bar == 0 ? 0 : barWidth + 1;
        const auto top = juce::jmax (0, juce::roundToInt (levelToY (getCurrentLevel (side), zoomFactor, h)));

        // A level under the zoomed range lands at or below the bottom edge and gets no bar.
        if (top < getHeight())
            g.fillRect (x, top, barWidth, getHeight() - top);

        const auto heldY = levelToY (getHeldLevel (side), zoomFactor, h);
        g.fillRect (
            juce::Rectangle<float> ((float) x, heldY - heldLineThickness / 2.0f, (float) barWidth, heldLineThickness));
    }
}
