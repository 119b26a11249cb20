/*
 * Holds a circle of step values, walks a playing position through a window of them, and draws and
 * edits them as bars. A clock calls advance, which picks the next step by the movement kind and
 * asks for a repaint; mouse input writes values through setValue. Values, window, direction and
 * movement are atomics, so that the stepping and the drawing can run on different threads without
 * a lock.
 */
#include "modulation/MultiSlider.h"

#include <cmath>

namespace
{
    constexpr float initialValue = 0.5f;
    constexpr float dotSize = 3.0f;
    constexpr float smallestWheelStep = 0.01f;
    const juce::Colour middleLineColour (0xff2f2f2f);

    // The remainder of a negative number is negative in C++, so step -1 first gives -1 and then
    // numBars - 1.
    int wrap (int step) noexcept
    {
        const int r = step % MultiSlider::numBars;
        return r < 0 ? r + MultiSlider::numBars : r;
    }
} // namespace

MultiSlider::MultiSlider (const ModulationPanelClock* panelClock)
    : panel (panelClock)
{
    for (auto& value : values)
        value.store (initialValue, std::memory_order_relaxed);

    setColour (barColourId, juce::Colours::white);
    setColour (currentBarColourId, juce::Colours::red);
    // Comes with a call to resized, which derives areaHeight from the new height.
    setSize (defaultWidth, defaultHeight);
}

MultiSlider::~MultiSlider() = default;

//==============================================================================
bool MultiSlider::isOutsideWindow (int bar) const noexcept
{
    // Measures the distance from the start going round the circle, so a window may cross the end.
    // With start numBars - 2 and length 4, bar 1 is at distance 3 and inside, bar 2 at distance 4
    // and outside.
    return wrap (bar - getStart()) >= getLength();
}

int MultiSlider::getWindowEnd() const noexcept
{
    // One past the last step, wrapped. For a full-length window it equals the start.
    return (getStart() + getLength()) % numBars;
}

int MultiSlider::getLastStep() const noexcept
{
    const int last = getWindowEnd() - 1;
    // An end of 0 means the window finishes on the last bar of the circle.
    return last < 0 ? numBars - 1 : last;
}

uint32_t MultiSlider::nextRandom() noexcept
{
    randomState = randomState * 1664525u + 1013904223u;
    // The high bits of a power-of-two congruential generator are its best.
    return randomState >> 8;
}

// nested is true only for the extra step that pingPong1 takes after turning. A kind that matches
// none of the named ones runs forward.
void MultiSlider::advance (bool nested) noexcept
{
    const int first = getStart();
    const int count = getLength();
    const int kind = getMovement();

    // A window of one step has nowhere to go. Without this exit pingPong1 would find every next
    // step outside and call itself without end.
    if (count == 1)
    {
        setCurrent (first);
        requestRepaint();
        return;
    }

    if (kind == random)
    {
        setCurrent (wrap (first + (int) (nextRandom() % (uint32_t) count)));
        requestRepaint();
        return;
    }

    const bool pingPong = kind == pingPong1 || kind == pingPong2;
    const bool wasForward = isForward();
    const int direction = kind == reverse ? -1 : (pingPong && ! wasForward ? -1 : 1);
    const int from = getCurrent();

    // Over the whole circle every step is inside the window, so a ping-pong
    // turns where it would leave the window's ends.
    bool turn = false;

    if (pingPong && ! nested && count == numBars)
    {
        // Going forward from the last step gives an offset of numBars, and going backward from the
        // first gives -1; both mean a turn.
        const int offset = wrap (from - first) + direction;
        turn = offset < 0 || offset > numBars - 1;
    }

    int next = wrap (from + direction);

    // Also brings back a position left outside the window, since setStart and setLength do not
    // move the current step.
    if (turn || isOutsideWindow (next))
    {
        if (kind == reverse)
        {
            next = getLastStep();
        }
        else if (pingPong)
        {
            forwardDirection.store (! wasForward, std::memory_order_relaxed);
            next = wasForward ? getLastStep() : first;
        }
        else
        {
            next = first;
        }

        setCurrent (next);

        // pingPong1 plays an end step once and pingPong2 twice. In a window of 0 to 3, the step
        // after 3 is first set to 3 again; pingPong1 then moves straight on to 2. With at least
        // two steps in a fixed window that move lands inside, so the call nests only once.
        if (kind == pingPong1)
            advance (true);
    }
    else
    {
        setCurrent (next);
    }

    requestRepaint();
}

void MultiSlider::reset() noexcept
{
    forwardDirection.store (true, std::memory_order_relaxed);
    // Reverse enters its window from the far end; the other kinds begin at the start.
    setCurrent (getMovement() == reverse ? getLastStep() : getStart());
    requestRepaint();
}

void MultiSlider::setMovement (int newMovement) noexcept
{
    forwardDirection.store (true, std::memory_order_relaxed);
    movement.store (newMovement, std::memory_order_relaxed);
    setCurrent (newMovement == reverse ? getLastStep() : getStart());
    requestRepaint();
}

void MultiSlider::setStart (int newStart) noexcept
{
    newStart = juce::jlimit (0, numBars - 1, newStart);

    if (start.exchange (newStart, std::memory_order_relaxed) != newStart)
        requestRepaint();
}

void MultiSlider::setLength (int newLength) noexcept
{
    // The minimum of 1 also keeps the modulo in the random movement from dividing by zero.
    newLength = juce::jlimit (1, numBars, newLength);

    if (length.exchange (newLength, std::memory_order_relaxed) != newLength)
        requestRepaint();
}

void MultiSlider::setBipolar (bool shouldBeBipolar) noexcept
{
    if (bipolar.exchange (shouldBeBipolar, std::memory_order_relaxed) != shouldBeBipolar)
        requestRepaint();
}

void MultiSlider::setValue (int bar, float value) noexcept
{
    // NaN is turned away here because it would pass through jlimit unchanged. No repaint is
    // requested; the mouse handlers do that themselves.
    if (bar < 0 || bar >= numBars || std::isnan (value))
        return;

    values[(size_t) bar].store (juce::jlimit (0.0f, 1.0f, value), std::memory_order_relaxed);
}

// Each value is read separately, so an edit made meanwhile can show in some bars and not in
// others.
std::array<float, MultiSlider::numBars> MultiSlider::getValues() const noexcept
{
    std::array<float, numBars> copy {};

    for (int i = 0; i < numBars; ++i)
        copy[(size_t) i] = getValue (i);

    return copy;
}

//==============================================================================
void MultiSlider::requestRepaint() noexcept
{
    // Nobody would see it.
    if (panel != nullptr && ! panel->isPanelShown())
        return;

    // A fast clock would otherwise post a message per step: the repaints
    // merge into one paint anyway.
    if (! repaintPending.exchange (true))
        repaintFromAnyThread();
}

void MultiSlider::handleMessage (const juce::Message& message)
{
    // Cleared before the repaint is handled, so that a step arriving from now on posts a new
    // message and is not lost.
    repaintPending.store (false);
    CvThreadSafeRepainter::handleMessage (message);
}

void MultiSlider::paint (juce::Graphics& g)
{
    const float a = (float) areaHeight - 2.0f;
    const int playing = getCurrent();
    const int first = getStart();
    const int last = getLastStep();
    const bool drawBipolar = isBipolar();
    const auto barColour = findColour (barColourId);

    if (drawBipolar)
    {
        g.setColour (middleLineColour);
        const int y = (int) ((float) areaHeight * 0.5f + (float) top);
        g.drawLine (1.0f, (float) y, (float) getWidth() - 1.0f, (float) y, 1.0f);
    }

    for (int i = 0; i < numBars; ++i)
    {
        const float x = (float) (1 + barPitch * i);
        const float v = getValue (i);

        const auto colour = findColour (i == playing ? currentBarColourId : barColourId);
        g.setColour (colour.withAlpha (isOutsideWindow (i) ? 0.5f : 1.0f));

        if (i == playing)
            g.fillRect (x + 2.5f, (float) top - 3.0f, dotSize, dotSize);

        // Unipolar bars grow from the bottom. Bipolar ones grow from the middle: with v = 0.75 the
        // bar covers a quarter of a upwards, with v = 0.25 a quarter downwards, and at 0.5 its
        // height is zero.
        if (! drawBipolar)
            g.fillRect (x, (float) top + 1.0f + a - v * a, (float) barWidth, v * a);
        else if (v > 0.5f)
            g.fillRect (x, (float) top + 1.0f + a - v * a, (float) barWidth, v * a - a / 2.0f);
        else
            g.fillRect (x, (float) top + (float) areaHeight / 2.0f, (float) barWidth, (0.5f - v) * a);

        // Returns to the opaque bar colour for the window markers, which sit at different heights
        // so that both stay visible when one bar is first and last.
        g.setColour (barColour);

        if (i == last)
            g.fillRect (x + 2.5f, 5.0f, dotSize, dotSize);

        if (i == first)
            g.fillRect (x + 2.5f, 1.0f, dotSize, dotSize);
    }
}

void MultiSlider::resized()
{
    areaHeight = getHeight() - top;
}

// Positions left of the bars count as bar 0, while those past the last bar give -1 and are ignored
// by the callers.
int MultiSlider::barAt (float x) noexcept
{
    if (x < 0.0f)
        return 0;

    const int bar = (int) std::floor (x / (float) barPitch);
    return bar < numBars ? bar : -1;
}

void MultiSlider::editAt (const juce::MouseEvent& e)
{
    const int bar = barAt (e.position.x);

    if (bar < 0)
        return;

    // The top of the bar area gives 1 and the bottom edge 0; a drag beyond either is clamped in
    // setValue. Alt puts the bar on 0.5, the bipolar middle.
    const float value = e.mods.isAltDown() ? 0.5f : 1.0f - (e.position.y - (float) top) / (float) areaHeight;
    setValue (bar, value);
    repaint();
}

void MultiSlider::mouseDown (const juce::MouseEvent& e)
{
    editAt (e);
}

void MultiSlider::mouseDrag (const juce::MouseEvent& e)
{
    editAt (e);
}

void MultiSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Some systems deliver one movement twice.
    if (e.eventTime == lastWheelTime)
        return;

    lastWheelTime = e.eventTime;

    if (e.mods.isAnyMouseButtonDown() || ! (std::abs (wheel.deltaY) > std::abs (wheel.deltaX)))
        return;

    // An event with a negative x stays with the bar the wheel last changed.
    int bar = lastWheelBar;

    if (e.position.x >= 0.0f)
    {
        bar = barAt (e.position.x);

        if (bar < 0)
            return;

        lastWheelBar = bar;
    }

    // Undoes the system's reversed scrolling, so the same wheel direction raises a bar under
    // either setting.
    const float change = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;

    if (change == 0.0f)
        return;

    // A tiny movement such as 0.002 still changes the bar by 0.01.
    const float step = std::max (std::abs (change), smallestWheelStep);
    setValue (bar, getValue (bar) + (change > 0.0f ? step : -step));
    repaint();
}
