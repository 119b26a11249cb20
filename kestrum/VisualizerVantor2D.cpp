/*
 * Draws a compressor's display: scrolling histories of detector, processed and gain levels, a dB
 * grid, threshold lines, the gain curve with a dot at the present level, and read-outs of two
 * meters. A timer thread samples the engine into rings of y positions, steps the meters and posts
 * one message, whose handler asks for the repaints. paint copies the shared state under a mutex
 * and draws from the copy, reusing cached images for whatever has not changed. That mutex is not
 * recursive: methods ending in Locked need it held by the caller, while the getters take it
 * themselves.
 */
#include "kestrum/VisualizerVantor2D.h"

#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/lookandfeel/CvFonts.h"
#include "kestrum/Compressor.h"
#include "kestrum/KestrumMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The layers are drawn at twice the component's size and shown scaled.
    constexpr int layerScale = 2;

    // Below this red level the scheme's background is a dark skin's.
    constexpr int darkSkinRedLimit = 120;

    // Dash arrays give the drawn length, then the gap. The grid, threshold and curve sizes are in
    // layer pixels and so appear halved: a label height of 18 shows as 9. The operating point,
    // read-out text and box corners are drawn straight onto the component and keep their size.
    constexpr float gridDash[] = { 2.0f, 14.0f };
    constexpr float gridLineThickness = 0.6f;
    constexpr float gridLineAlpha = 0.9f;
    constexpr float gridLabelAlpha = 0.5f;
    constexpr float gridLabelHeight = 18.0f;
    constexpr float thresholdDash[] = { 8.0f, 8.0f };
    constexpr float thresholdThickness = 2.0f;
    constexpr float modulatedThresholdStart = 8.0f;
    constexpr float curveThickness = 4.0f;
    constexpr float autoThresholdDash[] = { 1.0f, 3.0f };
    constexpr float autoThresholdThickness = 2.0f;
    constexpr float historyAlpha = 0.8f;
    constexpr float historyFillAlpha = 0.2f;
    constexpr float operatingPointSize = 6.0f;
    constexpr float readoutTextHeight = 12.0f;
    constexpr float boxCorner = 3.0f;

    // The badge, centred at the top.
    constexpr int badgeLeftOfCentre = 25;
    constexpr int badgeWidth = 60;
    constexpr int badgeTextLeftOfCentre = 20;
    constexpr int badgeTextWidth = 50;
    constexpr int badgeTop = 5;
    constexpr int badgeHeight = 20;

    double clampLevel (double levelDb)
    {
        return juce::jlimit (-VisualizerVantor2D::rangeDb, 0.0, levelDb);
    }

    // The part of the normalised scale, 0 at the bottom to 1 at 0 dB, that zooming pushes below
    // the bottom edge. Zoom 1 gives 0 and shows everything; zoom 2 gives 0.5, so only the upper
    // half remains in view. A zoom of zero would divide by zero.
    float offsetFor (float zoom)
    {
        return 1.0f - 1.0f / zoom;
    }

    // Copies a history oldest first into a buffer that keeps its storage
    // from frame to frame.
    void copyOldestFirst (const std::vector<float>& history, int writeIndex, std::vector<float>& into)
    {
        const auto length = history.size();
        const auto start = (size_t) writeIndex;
        // writeIndex is the next slot to be overwritten and therefore holds the oldest entry. With
        // five entries and index 2 the order becomes 2, 3, 4, 0, 1: first the tail of the ring,
        // then its head.
        into.resize (length);
        std::copy (history.begin() + (std::ptrdiff_t) start, history.end(), into.begin());
        std::copy (history.begin(), history.begin() + (std::ptrdiff_t) start,
                   into.begin() + (std::ptrdiff_t) (length - start));
    }

    // The area under a history down to the bottom edge, one screen pixel
    // column at a time, each as high as the history at the column's middle.
    // A path fill of the same polygon costs an edge table rebuilt, regrown
    // and copied on every frame, since a noisy history crosses each row many
    // times; the columns cover the same area and differ from it only in how
    // the edge's anti-aliasing spreads within a column. Below the lowest
    // column of a block, on a whole screen pixel, the block is filled as one
    // rectangle: a column alone is filled one pixel per row.
    void fillUnderHistory (juce::Graphics& g, const std::vector<float>& ys, float bottom, float fromX, float toX)
    {
        // A single entry has no segment to interpolate along, and with none at all the unsigned
        // size() - 1 below would wrap round.
        if (ys.size() < 2)
            return;

        constexpr int blockColumns = 16;
        const auto pixelScale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        const auto columnWidth = 1.0f / pixelScale;
        // Entries lie two component pixels apart, so the last of n sits at 2 * (n - 1). Nothing is
        // filled to the right of it, even when toX reaches further.
        const auto right = (float) (2 * (ys.size() - 1));
        const auto columns = (int) std::ceil (juce::jmin (right, toX) * pixelScale);
        float tops[blockColumns];

        for (int first = juce::jmax (0, (int) std::floor (fromX * pixelScale)); first < columns; first += blockColumns)
        {
            const auto count = juce::jmin (blockColumns, columns - first);
            // y grows downwards, so the lowest column is the one with the largest top.
            auto lowest = 0.0f;

            for (int i = 0; i < count; ++i)
            {
                const auto left = (float) (first + i) * columnWidth;
                const auto middle = left + juce::jmin (columnWidth, right - left) * 0.5f;
                // Halving the x gives the position in entries. At pixel scale 1, column 2 has its
                // middle at 2.5, which is entry 1.25: segment 1, a quarter of the way to entry 2.
                // The cap at size - 2 keeps segment + 1 inside the vector at the right end.
                const auto segment = juce::jmin ((size_t) (middle * 0.5f), ys.size() - 2);
                const auto along = middle * 0.5f - (float) segment;
                tops[i] = ys[segment] + (ys[segment + 1] - ys[segment]) * along;
                lowest = juce::jmax (lowest, tops[i]);
            }

            // Rounds down the screen to a whole pixel: at scale 2 a lowest top of 10.2 becomes
            // 20.4, then 21, then 10.5. When zoomed in, entries can lie below the bottom edge;
            // floor is then held at bottom, so the block rectangle is dropped and columns starting
            // under the edge are skipped.
            const auto floor = juce::jmin (bottom, std::ceil (lowest * pixelScale) / pixelScale);
            const auto blockLeft = (float) first * columnWidth;
            const auto blockRight = juce::jmin (right, (float) (first + count) * columnWidth);

            if (floor < bottom)
                g.fillRect (juce::Rectangle<float> (blockLeft, floor, blockRight - blockLeft, bottom - floor));

            for (int i = 0; i < count; ++i)
            {
                const auto left = (float) (first + i) * columnWidth;

                if (tops[i] < floor)
                    g.fillRect (juce::Rectangle<float> (left, tops[i], juce::jmin (columnWidth, right - left),
                                                        floor - tops[i]));
            }
        }
    }
}

VisualizerVantor2D::VisualizerVantor2D (CvColourScheme* scheme, const KestrumEngineReadings& engineReadings,
                                        KestrumMeter* input, KestrumMeter* output)
    : colourScheme (scheme),
      readings (engineReadings),
      inputMeter (input),
      outputMeter (output),
      gridFont (CvFonts::getFuturaTypeface()),
      readoutFont (gridFont)
{
    gridFont.setHeight (gridLabelHeight);
    readoutFont.setHeight (readoutTextHeight);

    // Gives the rings a valid length before the first layout; resized replaces both their length
    // and their contents.
    for (auto& history : histories)
        history.assign (initialHistoryLength, 0.0f);

    // The meters are stepped from hiResTimerCallback instead, so that they advance in time with
    // the histories. Left running, their own timers would step them a second time.
    for (auto* meter : { inputMeter, outputMeter })
        if (meter != nullptr)
            meter->stopTimer();

    // JUCE then draws nothing of what lies behind this component, so the picture depends on the
    // background being filled before anything else.
    setOpaque (true);
    startTimer (tickMilliseconds);
}

VisualizerVantor2D::~VisualizerVantor2D()
{
    // Waits for a step in progress: nothing it touches may go first.
    stopTimer();
}

//==============================================================================
void VisualizerVantor2D::setDisplayEnabled (bool enabled)
{
    {
        // The inner block releases the mutex before repaint is called. These setters call repaint
        // directly, which JUCE allows on the message thread only; the timer thread goes through
        // repaintFromAnyThread instead.
        const std::lock_guard<std::mutex> guard (lock);

        if (displayEnabled == enabled)
            return;

        displayEnabled = enabled;
        fullRedraw = true;
    }

    repaint();
}

bool VisualizerVantor2D::isDisplayEnabled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return displayEnabled;
}

// Asks for no repaint: the next timer step reads the flag and from then on leaves the histories as
// they are.
void VisualizerVantor2D::setIdle (bool isIdle)
{
    const std::lock_guard<std::mutex> guard (lock);
    idle = isIdle;
}

bool VisualizerVantor2D::isIdle() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return idle;
}

void VisualizerVantor2D::setZoom (float zoom)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        // The early return also spares the histories a pointless conversion. The zoom must not be
        // zero, since offsetFor and rescaleY divide by it.
        if (zoomFactor == zoom)
            return;

        zoomFactor = zoom;
        fullRedraw = true;
        // At once rather than at the next step, so that no paint shows the
        // histories at the old zoom over the new grid.
        rescaleHistoriesLocked();
    }

    repaint();
}

float VisualizerVantor2D::getZoom() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return zoomFactor;
}

void VisualizerVantor2D::setAutoThreshold (bool on)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (autoThreshold == on)
            return;

        autoThreshold = on;
        fullRedraw = true;
    }

    repaint();
}

bool VisualizerVantor2D::isAutoThreshold() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return autoThreshold;
}

void VisualizerVantor2D::setDisplayParameters (const DisplayParameters& parameters)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Stored even when the change is too small to redraw for. operatingPoint reads these
        // newest values, while the cached curve keeps those it was last drawn with.
        display = parameters;

        // Measured against what was last drawn, so that small steps still
        // add up to a redraw.
        const auto& drawn = displayAtLastChange;
        const auto changed = parameters.threshold != drawn.threshold
                             || parameters.modulatedThreshold != drawn.modulatedThreshold
                             || std::abs (parameters.ratio - drawn.ratio) > ratioOrKneeMove
                             || std::abs (parameters.kneeDb - drawn.kneeDb) > ratioOrKneeMove
                             || parameters.expand != drawn.expand || parameters.audition != drawn.audition;

        if (! changed)
            return;

        displayAtLastChange = parameters;
        parametersChanged = true;
    }

    repaint();
}

VisualizerVantor2D::DisplayParameters VisualizerVantor2D::getDisplayParameters() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return display;
}

void VisualizerVantor2D::setMouseOver (bool isOver)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (mouseOver == isOver)
            return;

        mouseOver = isOver;
    }

    repaint();
}

bool VisualizerVantor2D::isMouseOver() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return mouseOver;
}

//==============================================================================
float VisualizerVantor2D::levelToY (double levelDb, float zoom, float height) noexcept
{
    // Maps 0 dB to 1 and the bottom of the full range to 0. At zoom 2 and height 100, a level a
    // quarter of the range below 0 dB has place 0.75 and gives 100 - (0.75 - 0.5) * 2 * 100 = 50.
    // Levels under the visible part give a y beyond the height, which is kept on purpose of
    // zooming out: rescaleY can bring such an entry back into view.
    const auto place = (float) (clampLevel (levelDb) / rangeDb) + 1.0f;
    return height - (place - offsetFor (zoom)) * zoom * height;
}

float VisualizerVantor2D::rescaleY (float y, float height, float oldZoom, float newZoom) noexcept
{
    // Undoes levelToY at the old zoom to recover the place, then applies it at the new one. With
    // height 100, going from zoom 1 to 2, y = 25 means place 0.75 and becomes 100 - 200 * (0.75 -
    // 0.5) = 50. The height must not be zero.
    return height - newZoom * height * (offsetFor (oldZoom) - (y / height - 1.0f) / oldZoom - offsetFor (newZoom));
}

std::vector<VisualizerVantor2D::GridLine> VisualizerVantor2D::gridLines (float zoom)
{
    std::vector<GridLine> lines;

    // A line every 10 dB of the full range, whatever part of it shows.
    for (int step = 0; step * 10.0 < rangeDb; ++step)
    {
        // Dividing by the zoom cancels the magnification, so the lines stay where they are on
        // screen and only their labels change: at zoom 2 they read 0, -5, -10 and so on.
        const auto level = -step * 10.0 / zoom;
        auto label = juce::String (juce::roundToInt (level));
        lines.push_back ({ level, step == 0 ? label + " dB" : label });
    }

    return lines;
}

double VisualizerVantor2D::curveThresholdLocked() const
{
    // With auto threshold on, this is the value last noted from the engine. Otherwise the
    // normalised parameter is converted: 1 gives 0 dB and 0.75 gives a quarter of the range below
    // it.
    return autoThreshold ? lastThresholdDb : rangeDb * ((double) display.modulatedThreshold - 1.0);
}

double VisualizerVantor2D::curveThresholdDb() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return curveThresholdLocked();
}

std::vector<juce::Point<float>> VisualizerVantor2D::curvePoints (int width, int height) const
{
    DisplayParameters parameters;
    double thresholdDb = 0.0;
    float zoom = 1.0f;

    {
        // Takes everything the curve depends on in one go, so that the points cannot mix old and
        // new parameters, and leaves the mutex free during the loop.
        const std::lock_guard<std::mutex> guard (lock);
        parameters = display;
        thresholdDb = curveThresholdLocked();
        zoom = zoomFactor;
    }

    const auto range = visibleRangeDb (zoom);
    std::vector<juce::Point<float>> points;
    points.reserve ((size_t) juce::jmax (0, width));

    for (int column = 0; column < width; ++column)
    {
        const auto fraction = (double) column / width;
        const auto level = -range + range * fraction;
        const auto gain =
            Compressor::gainCurveDb (level, thresholdDb, parameters.kneeDb, parameters.ratio, parameters.expand);
        // Input level runs along x and output level up y, on the same scale, so a gain of 0 dB
        // gives the diagonal. At height 100, half-way along with a gain of minus a quarter of the
        // visible range, y is 100 - (0.5 - 0.25) * 100 = 75. A width of zero never enters the
        // loop, so the division by width is sound.
        points.push_back ({ (float) column, (float) (height - (fraction + gain / range) * height) });
    }

    return points;
}

juce::Point<float> VisualizerVantor2D::operatingPoint() const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto range = visibleRangeDb (zoomFactor);
    // Place along the visible range, as in levelToY. At zoom 2, a level a quarter of the range
    // below 0 dB gives (0.75 - 0.5) * 2 = 0.5, the middle of the width. A level below the visible
    // range gives a negative place, left of the component.
    const auto place = (float) ((lastDetectorDb / rangeDb + 1.0) - offsetFor (zoomFactor)) * zoomFactor;
    const auto gain =
        Compressor::gainCurveDb (lastDetectorDb, curveThresholdLocked(), display.kneeDb, display.ratio, display.expand);
    // The same sum of input place and gain that the curve uses, so the dot lies on the curve when
    // both have the same threshold, knee and ratio.
    return { w * place, h - ((float) (gain / range) + place) * h };
}

juce::String VisualizerVantor2D::readoutText (float heldLevel)
{
    // To a thousandth first: a level of -12 dB held as a float reads
    // -11.999998 and would truncate to -11.
    const auto db = std::round (((double) heldLevel - 1.0) * rangeDb * 1000.0) / 1000.0;

    // From -10 dB down the decimals are cut off towards zero, so -12.7 shows as -12. Higher levels
    // keep one decimal, as in -4.5.
    if (db <= -10.0)
        return juce::String ((int) db);

    return juce::String (db, 1);
}

std::vector<float> VisualizerVantor2D::getHistory (History which) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto& history = histories[which];
    const auto length = (int) history.size();
    std::vector<float> oldestFirst;

    // Starts at the oldest entry and wraps round. An empty history skips the loop, so the
    // remainder by zero is never taken.
    for (int i = 0; i < length; ++i)
        oldestFirst.push_back (history[(size_t) ((writeIndex + i) % length)]);

    return oldestFirst;
}

int VisualizerVantor2D::getWriteIndex() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return writeIndex;
}

bool VisualizerVantor2D::isFullRedrawPending() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return fullRedraw;
}

bool VisualizerVantor2D::areParametersChanged() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return parametersChanged;
}

//==============================================================================
void VisualizerVantor2D::rescaleHistoriesLocked()
{
    // historyZoom is the zoom the stored y positions were computed for. The entries are pixel
    // positions rather than levels, so they have to be converted whenever it differs from
    // zoomFactor.
    if (zoomFactor == historyZoom)
        return;

    const auto h = (float) historyHeight;

    // Before the first layout the height may be zero, by which rescaleY would divide; then only
    // the recorded zoom is brought up to date.
    if (h > 0.0f)
        for (auto& history : histories)
            for (auto& y : history)
                y = rescaleY (y, h, historyZoom, zoomFactor);

    historyZoom = zoomFactor;
    // Tells drawHistories that entries changed other than by scrolling, so that it draws its image
    // afresh instead of shifting it.
    ++historyGeneration;
}

bool VisualizerVantor2D::noteThresholdLocked()
{
    const auto thresholdDb = (double) readings.getThresholdDb();

    // Compares with the last value accepted, not the last one read: a slow drift adds up until it
    // passes the tolerance and is then taken over in one step. Without the tolerance, small
    // changes in the reading would redraw the threshold and curve layers at every step.
    if (std::abs (thresholdDb - lastThresholdDb) <= thresholdMoveDb)
        return false;

    lastThresholdDb = thresholdDb;
    parametersChanged = true;
    return true;
}

// Runs on the timer's own thread. It changes the shared state under the mutex, but touches no
// component drawing: repaints are handed to the message thread.
void VisualizerVantor2D::hiResTimerCallback()
{
    bool wantsRepaint = false;

    {
        const std::lock_guard<std::mutex> guard (lock);
        // Uses the height stored by resized, under the same mutex, instead of asking the component
        // from this thread.
        const auto h = (float) historyHeight;

        if (displayEnabled && ! idle)
        {
            const auto detectorDb = clampLevel (readings.getLevelDb (KestrumEngineReadings::detector));
            lastDetectorDb = detectorDb;
            const auto length = (int) histories[detectorHistory].size();

            // A component under two pixels wide has empty histories; writing an entry or taking
            // the remainder by the length would then fail.
            if (length > 0)
            {
                histories[detectorHistory][(size_t) writeIndex] = levelToY (detectorDb, zoomFactor, h);
                histories[processedHistory][(size_t) writeIndex] =
                    levelToY (readings.getLevelDb (KestrumEngineReadings::processed), zoomFactor, h);
                // The gain goes through the same scale as the levels: no gain reduction lies at
                // the top edge and reduction reaches down from it.
                histories[gainHistory][(size_t) writeIndex] = levelToY (readings.getGainDb(), zoomFactor, h);
                // The three rings share this index and must keep equal lengths. With 100 entries,
                // index 99 is followed by 0.
                writeIndex = (writeIndex + 1) % length;
                // Counts entries without ever wrapping with the ring, so paint can tell how many
                // steps the history image is behind.
                ++historySteps;
            }

            noteThresholdLocked();
            wantsRepaint = true;
        }
        else if (! displayEnabled)
        {
            noteThresholdLocked();
            // lastPaintShowedReadouts asks for one more paint after the mouse has left, which
            // takes the read-outs off the picture again.
            wantsRepaint =
                parametersChanged || displayEnabled != lastTickDisplayEnabled || mouseOver || lastPaintShowedReadouts;
        }
        else
        {
            // At rest the histories stay as they are; the read-outs still
            // follow the meters, and a moved threshold is still drawn.
            if (displayEnabled != lastTickDisplayEnabled)
                fullRedraw = true;

            const auto thresholdMoved = noteThresholdLocked();
            wantsRepaint = fullRedraw || thresholdMoved || mouseOver || lastPaintShowedReadouts;
        }

        // Set only after the branches above have compared it, or a switch of the display since the
        // last step would go unnoticed.
        lastTickDisplayEnabled = displayEnabled;
    }

    // Each meter is stepped in a statement of its own. Folded into the condition below, the
    // short-circuit would skip a meter's step whenever something before it already called for a
    // repaint.
    const auto inputMoved = inputMeter != nullptr && inputMeter->step();
    const auto outputMoved = outputMeter != nullptr && outputMeter->step();

    if (! (wantsRepaint || inputMoved || outputMoved))
        return;

    // One message for all three, so that they are drawn in one frame.
    // Only the message thread clears them.
    if (wantsRepaint)
        displayMoved = true;

    if (inputMoved)
        inputMeterMoved = true;

    if (outputMoved)
        outputMeterMoved = true;

    repaintFromAnyThread();
}

void VisualizerVantor2D::handleMessage (const juce::Message&)
{
    // exchange reads and clears in one operation, so a flag raised by the timer thread meanwhile
    // is not lost. If several messages have queued up, the first one takes the flags and the later
    // ones may find nothing to do.
    if (inputMeterMoved.exchange (false) && inputMeter != nullptr)
        inputMeter->repaint();

    if (outputMeterMoved.exchange (false) && outputMeter != nullptr)
        outputMeter->repaint();

    if (displayMoved.exchange (false))
        repaint();
}

void VisualizerVantor2D::resized()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // One entry for every two pixels of width: 401 pixels give 200 entries, drawn from x = 0
        // to 398.
        const auto length = juce::jmax (0, getWidth() / 2);
        historyHeight = getHeight();

        // The old entries were positions for the old height and are dropped. Levels start at the
        // bottom edge and the gain at the top, which is 0 dB at any zoom.
        histories[detectorHistory].assign ((size_t) length, (float) historyHeight);
        histories[processedHistory].assign ((size_t) length, (float) historyHeight);
        histories[gainHistory].assign ((size_t) length, 0.0f);
        historyZoom = zoomFactor;
        // The new rings may be shorter, which would leave the old index past their end.
        writeIndex = 0;
        ++historyGeneration;
        fullRedraw = true;
    }

    repaint();
}

//==============================================================================
void VisualizerVantor2D::paint (juce::Graphics& g)
{
    if (colourScheme == nullptr)
        return;

    const auto& scheme = *colourScheme;
    const auto w = getWidth();
    const auto h = getHeight();

    bool enabled, redrawAll, redrawParameters, showReadouts, autoOn;
    float zoom;
    DisplayParameters parameters;
    double thresholdDb;
    juce::uint64 steps, generation;

    {
        // Reads the redraw flags and clears them under the same lock as the values they refer to.
        // A change that arrives later raises its flag again and is drawn in the next paint;
        // cleared any later, that flag could be wiped without its change being drawn.
        const std::lock_guard<std::mutex> guard (lock);
        enabled = displayEnabled;
        redrawAll = fullRedraw;
        redrawParameters = parametersChanged;
        showReadouts = mouseOver;
        autoOn = autoThreshold;
        zoom = zoomFactor;
        parameters = display;
        thresholdDb = curveThresholdLocked();

        if (enabled)
            for (int i = 0; i < numHistories; ++i)
                copyOldestFirst (histories[i], writeIndex, paintedHistories[i]);

        steps = historySteps;
        generation = historyGeneration;

        lastPaintShowedReadouts = showReadouts;
        fullRedraw = false;
        parametersChanged = false;
    }

    const auto background =
        juce::Colour (scheme.getBackgroundColour().getRed() < darkSkinRedLimit ? darkBackground : lightBackground);

    if (enabled)
    {
        drawHistories (g, background, steps, generation);
        // The layers have always been shown through the opacity the last
        // history stroke left behind while the histories show; kept so that
        // the picture stays the one users know.
        g.setColour (CvColourScheme::withAlpha (juce::Colour (gainColour), historyAlpha));
    }
    else
    {
        g.fillAll (background);
    }

    // A new skin leaves the cached layers in the old colours.
    const auto layerWidth = w * layerScale;
    const auto layerHeight = h * layerScale;

    // The text colour stands in for the whole skin here: a skin that changes other colours but
    // keeps this one does not rebuild the layers.
    if (! composite.isValid() || composite.getWidth() != layerWidth || composite.getHeight() != layerHeight
        || scheme.getTextColour() != layerTextColour)
        redrawAll = true;

    if (redrawAll && layerWidth > 0 && layerHeight > 0)
    {
        // New, transparent images, which redrawGrid relies on because it does not clear its layer.
        // With the display disabled, the curve layer simply stays empty.
        gridLayer = juce::Image (juce::Image::ARGB, layerWidth, layerHeight, true);
        thresholdLayer = juce::Image (juce::Image::ARGB, layerWidth, layerHeight, true);
        curveLayer = juce::Image (juce::Image::ARGB, layerWidth, layerHeight, true);
        composite = juce::Image (juce::Image::ARGB, layerWidth, layerHeight, true);
        layerTextColour = scheme.getTextColour();
        ++layerRedraws;

        redrawGrid (zoom, scheme);
        redrawThresholds (zoom, parameters, scheme);

        if (enabled)
            redrawCurve (zoom, thresholdDb, autoOn, parameters, scheme);

        // Has to come after the layers are redrawn: drawComposite shows the flattened picture, not
        // the layers themselves.
        compose();
    }
    else if (redrawParameters && composite.isValid())
    {
        // The grid depends on the zoom, size and skin only, all of which lead to a full redraw, so
        // a changed parameter leaves it alone. Enabling the display raises fullRedraw too, so
        // skipping the curve while disabled leaves no outdated one behind.
        redrawThresholds (zoom, parameters, scheme);

        if (enabled)
            redrawCurve (zoom, thresholdDb, autoOn, parameters, scheme);

        compose();
    }

    drawComposite (g);

    if (enabled)
    {
        // Takes the mutex itself, which is why it is called only after the snapshot block has
        // released it. The detector level may be a step newer than the histories just drawn.
        const auto point = operatingPoint();
        g.setColour (scheme.getForegroundColour());
        g.fillEllipse (juce::Rectangle<float> (operatingPointSize, operatingPointSize).withCentre (point));
    }

    if (showReadouts)
        drawReadouts (g);

    if (parameters.audition)
        drawAuditionBadge (g);
}

void VisualizerVantor2D::drawHistoryStrip (juce::Graphics& g, juce::Colour background, float fromX, float toX)
{
    const auto bottom = (float) getHeight();
    const auto length = (int) paintedHistories[detectorHistory].size();
    // A stroke reaches a pixel and a half past its corner: the strip's paths
    // start and end two entries beyond it, so that it shows the same corners.
    const auto first = juce::jmax (0, (int) std::floor (fromX / 2.0f) - 2);
    // With 200 entries, a strip from x = 388 to 400 covers entries 192 to 199: 194 less two on the
    // left, and the end of the history on the right. Corners always sit at twice their index, so a
    // strip matches a drawing of the full width.
    const auto last = juce::jmin (length - 1, (int) std::ceil (toX / 2.0f) + 2);

    g.fillAll (background);

    // Fewer than two entries leave no line to draw, only the background.
    if (last <= first)
        return;

    auto strokeHistory = [this, first, last, &g] (int history)
    {
        const auto& ys = paintedHistories[history];
        // One path serves every stroke, so it must be emptied first or the previous history would
        // be drawn again in this one's colour.
        strokedPath.clear();
        strokedPath.startNewSubPath ((float) (2 * first), ys[(size_t) first]);

        for (auto i = first + 1; i <= last; ++i)
            strokedPath.lineTo ((float) (2 * i), ys[(size_t) i]);

        g.strokePath (strokedPath, juce::PathStrokeType (1.0f));
    };

    // Later drawing covers earlier: the processed level lies undermost, the detector over it and
    // the gain line on top.
    for (auto [history, colour] : { std::pair<int, juce::uint32> { processedHistory, processedColour },
                                    std::pair<int, juce::uint32> { detectorHistory, detectorColour } })
    {
        g.setColour (CvColourScheme::withAlpha (juce::Colour (colour), historyFillAlpha));
        fillUnderHistory (g, paintedHistories[history], bottom, fromX, toX);
        g.setColour (CvColourScheme::withAlpha (juce::Colour (colour), historyAlpha));
        strokeHistory (history);
    }

    g.setColour (CvColourScheme::withAlpha (juce::Colour (gainColour), historyAlpha));
    strokeHistory (gainHistory);
}

void VisualizerVantor2D::drawHistories (juce::Graphics& g, juce::Colour background, juce::uint64 steps,
                                        juce::uint64 generation)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto length = (int) paintedHistories[detectorHistory].size();
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto scale = juce::roundToInt (pixelScale);

    // The histories only scroll, by two pixels a step: on whole screen
    // pixels the last frame's picture moves along and only its two ends are
    // drawn afresh. Drawing all of it is most of a frame's cost.
    if (scale < 1 || std::abs (pixelScale - (float) scale) > 0.001f || w <= 0 || h <= 0)
    {
        // At a fractional scale such as 1.5, two component pixels are not a whole number of screen
        // pixels for every shift, so everything is drawn directly. Dropping the image makes the
        // next frame at a whole scale start from a complete drawing.
        historyImage = {};
        drawHistoryStrip (g, background, 0.0f, (float) w);
        return;
    }

    const auto imageWidth = w * scale;
    const auto imageHeight = h * scale;
    // The number of entries added since the image was last drawn. Once half the history or more is
    // new, all of it is redrawn; with fewer than two entries length / 2 is 0, so that case is
    // always drawn whole.
    const auto moved = (juce::int64) (steps - historyImageSteps);
    auto whole = ! historyImage.isValid() || historyImage.getWidth() != imageWidth
                 || historyImage.getHeight() != imageHeight || background != historyImageBackground
                 || generation != historyImageGeneration || moved < 0 || moved >= length / 2;

    if (! whole && moved > 0)
    {
        // Two component pixels per entry, in image pixels: three steps at scale 2 move the picture
        // 12 pixels to the left. The vacated right end keeps old content until the strip below
        // covers it.
        const auto shift = (int) moved * 2 * scale;
        historyImage.moveImageSection (0, 0, shift, 0, imageWidth - shift, imageHeight);
    }

    if (whole || moved > 0)
    {
        // Left uncleared on creation, since a size mismatch also sets whole and the strip then
        // fills the entire image.
        if (historyImage.getWidth() != imageWidth || historyImage.getHeight() != imageHeight)
            historyImage = juce::Image (juce::Image::RGB, imageWidth, imageHeight, false);

        juce::Graphics ig (historyImage);
        ig.addTransform (juce::AffineTransform::scale ((float) scale));

        if (whole)
        {
            drawHistoryStrip (ig, background, 0.0f, (float) w);
        }
        else
        {
            // The left end lost its first corner; at the right the former
            // last entry gained one and the new entries came in.
            constexpr float endMargin = 4.0f;
            // With 200 entries and three new ones, the former last entry is now at index 196, x =
            // 392. Drawing resumes four pixels before it, at 388, because its join with the next
            // segment changes the pixels around it.
            const auto lastX = (float) (2 * (length - 1 - (int) moved));
            const auto fromX = juce::jmax (0.0f, std::floor (lastX - endMargin));

            {
                // Confines the left clip to this block. Clip regions intersect, so without
                // restoring it the strip at the right end would be clipped away.
                const juce::Graphics::ScopedSaveState save (ig);
                ig.reduceClipRegion (0, 0, (int) endMargin, h);
                drawHistoryStrip (ig, background, 0.0f, endMargin);
            }

            ig.reduceClipRegion ((int) fromX, 0, w - (int) fromX, h);
            drawHistoryStrip (ig, background, fromX, (float) w);
        }

        historyImageBackground = background;
        historyImageGeneration = generation;
        // Records the count copied with the entries, not the current historySteps, which the timer
        // may have advanced since; using that would lose a shift in the next frame.
        historyImageSteps = steps;
    }

    // The image is in screen pixels and the context in component pixels; the inverse scale puts
    // one image pixel on one screen pixel.
    g.drawImageTransformed (historyImage, juce::AffineTransform::scale (1.0f / (float) scale));
}

void VisualizerVantor2D::redrawGrid (float zoom, const CvColourScheme& scheme)
{
    juce::Graphics g (gridLayer);
    const auto layerWidth = (float) gridLayer.getWidth();
    const auto layerHeight = (float) gridLayer.getHeight();
    const auto range = visibleRangeDb (zoom);
    g.setFont (gridFont);

    for (const auto& line : gridLines (zoom))
    {
        const auto y = (float) (layerHeight / range * std::abs (line.levelDb));

        // The 0 dB line would coincide with the top edge, so only its label is drawn.
        if (line.levelDb < 0.0)
        {
            g.setColour (CvColourScheme::withAlpha (scheme.getTextColour(), gridLineAlpha));
            g.drawDashedLine ({ 0.0f, y, layerWidth, y }, gridDash, 2, gridLineThickness);
        }

        g.setColour (CvColourScheme::withAlpha (scheme.getTextColour(), gridLabelAlpha));
        g.drawText (line.label, juce::Rectangle<float> (4.0f, y - 4.0f, 120.0f, 36.0f), juce::Justification::left,
                    false);
    }
}

void VisualizerVantor2D::redrawThresholds (float zoom, const DisplayParameters& parameters,
                                           const CvColourScheme& scheme)
{
    thresholdLayer.clear (thresholdLayer.getBounds());
    juce::Graphics g (thresholdLayer);
    const auto layerWidth = (float) thresholdLayer.getWidth();
    const auto layerHeight = (float) thresholdLayer.getHeight();

    // The same mapping as levelToY, but from a normalised value and without clamping. With a layer
    // height of 400 at zoom 2, 0.75 gives 400 - (0.75 - 0.5) * 2 * 400 = 200. A threshold below
    // the visible range falls outside the layer and does not show.
    auto heightOf = [&] (float normalised)
    { return layerHeight - (normalised - offsetFor (zoom)) * zoom * layerHeight; };

    g.setColour (scheme.getTextColour());
    const auto set = heightOf (parameters.threshold);
    const auto modulated = heightOf (parameters.modulatedThreshold);
    g.drawDashedLine ({ 0.0f, set, layerWidth, set }, thresholdDash, 2, thresholdThickness);
    // Starts one dash length further right. When both thresholds are equal, these dashes fill the
    // gaps of the line above and the two read as one solid line; they separate once modulation
    // moves one of them.
    g.drawDashedLine ({ modulatedThresholdStart, modulated, layerWidth, modulated }, thresholdDash, 2,
                      thresholdThickness);
}

void VisualizerVantor2D::redrawCurve (float zoom, double thresholdDb, bool autoOn, const DisplayParameters& parameters,
                                      const CvColourScheme& scheme)
{
    ++curveRedraws;
    curveLayer.clear (curveLayer.getBounds());
    juce::Graphics g (curveLayer);
    const auto layerWidth = curveLayer.getWidth();
    const auto layerHeight = curveLayer.getHeight();
    const auto range = visibleRangeDb (zoom);

    juce::Path curve;
    bool first = true;

    for (int column = 0; column < layerWidth; ++column)
    {
        const auto fraction = (double) column / layerWidth;
        const auto gain = Compressor::gainCurveDb (-range + range * fraction, thresholdDb, parameters.kneeDb,
                                                   parameters.ratio, parameters.expand);
        // The formula of curvePoints, evaluated per layer column and so twice as finely as the
        // component's pixels. The two must change together, along with operatingPoint, or the dot
        // leaves the curve.
        const auto y = (float) (layerHeight - (fraction + gain / range) * layerHeight);

        if (first)
            curve.startNewSubPath ((float) column, y);
        else
            curve.lineTo ((float) column, y);

        first = false;
    }

    g.setColour (scheme.getTextColour());
    g.strokePath (curve, juce::PathStrokeType (curveThickness));

    if (autoOn)
    {
        // thresholdDb comes from curveThresholdLocked, which with auto threshold on is the
        // engine's own value. levelToY clamps it to the full range.
        const auto y = levelToY (thresholdDb, zoom, (float) layerHeight);
        g.drawDashedLine ({ 0.0f, y, (float) layerWidth, y }, autoThresholdDash, 2, autoThresholdThickness);
    }
}

void VisualizerVantor2D::compose()
{
    composite.clear (composite.getBounds());
    juce::Graphics g (composite);

    // From bottom to top: grid, threshold lines, curve.
    for (const auto* layer : { &gridLayer, &thresholdLayer, &curveLayer })
        g.drawImageAt (*layer, 0, 0);

    // Forces drawComposite to scale the new picture; otherwise it would go on showing the copy
    // made from the old one.
    screenComposite = {};
}

void VisualizerVantor2D::drawComposite (juce::Graphics& g)
{
    if (! composite.isValid())
        return;

    // Scaling the layers down on every frame would cost more than all the
    // rest of a frame: they are scaled once to the screen's pixels, and each
    // frame only copies them there.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto screenWidth = juce::roundToInt ((float) getWidth() * pixelScale);
    const auto screenHeight = juce::roundToInt ((float) getHeight() * pixelScale);

    if (screenWidth <= 0 || screenHeight <= 0)
        return;

    if (! screenComposite.isValid() || screenComposite.getWidth() != screenWidth
        || screenComposite.getHeight() != screenHeight)
    {
        // At a pixel scale of 2 the composite already has the screen's size and is used as it is;
        // at other scales it is resampled once.
        screenComposite = screenWidth == composite.getWidth() && screenHeight == composite.getHeight()
                              ? composite
                              : composite.rescaled (screenWidth, screenHeight, juce::Graphics::highResamplingQuality);
    }

    // Uses the ratio of the real sizes rather than the inverse pixel scale because the screen size
    // was rounded: 301 pixels at scale 1.25 become 376, and 301 / 376 makes the image end exactly
    // at the component's edge.
    g.drawImageTransformed (screenComposite, juce::AffineTransform::scale ((float) getWidth() / (float) screenWidth,
                                                                           (float) getHeight() / (float) screenHeight));
}

void VisualizerVantor2D::drawReadouts (juce::Graphics& g) const
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.setFont (readoutFont);

    auto drawBox = [&] (const KestrumMeter* meter, int right, juce::uint32 outline, const char* title)
    {
        // right is the distance from the component's right edge to the box's left edge, so the
        // boxes stay anchored to the bottom right corner as the component grows.
        const juce::Rectangle<int> box (w - right, h - readoutBottom, readoutWidth, readoutHeight);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (box.toFloat(), boxCorner);
        g.setColour (juce::Colour (outline));
        g.drawRoundedRectangle (box.toFloat(), boxCorner, 1.0f);

        auto row = [&] (int index, const juce::String& text)
        {
            g.drawText (text, box.getX() + 5, box.getY() + index * readoutRowHeight, readoutWidth, readoutRowHeight,
                        juce::Justification::centredLeft, false);
        };

        g.setColour (juce::Colours::white);
        row (0, title);

        // Without a meter the box shows its title alone.
        if (meter == nullptr)
            return;

        if (meter->isStereo())
        {
            row (1, "L " + readoutText (meter->getHeldLevel (KestrumMeter::left)));
            row (2, "R " + readoutText (meter->getHeldLevel (KestrumMeter::right)));
        }
        else
        {
            // A meter that is not stereo is read from its left channel, and the row carries no
            // channel letter.
            row (1, readoutText (meter->getHeldLevel (KestrumMeter::left)));
        }
    };

    drawBox (inputMeter, inputReadoutRight, detectorColour, "In dB");
    drawBox (outputMeter, outputReadoutRight, processedColour, "Out dB");
}

void VisualizerVantor2D::drawAuditionBadge (juce::Graphics& g) const
{
    const auto centre = getWidth() / 2;
    // At a width of 400 the centre is 200: the box runs from 175 to 235 and its text area from 180
    // to 230, leaving five pixels on either side.
    const juce::Rectangle<int> badge (centre - badgeLeftOfCentre, badgeTop, badgeWidth, badgeHeight);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (badge.toFloat(), boxCorner);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (badge.toFloat(), boxCorner, 1.0f);
    g.setFont (readoutFont);
    g.drawText ("Audition", centre - badgeTextLeftOfCentre, badgeTop, badgeTextWidth, badgeHeight,
                juce::Justification::centredLeft, false);
}
