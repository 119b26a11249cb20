#pragma once

#include "framework/controls/CvThreadSafeRepainter.h"
#include "kestrum/KestrumEngineReadings.h"

#include <atomic>
#include <mutex>
#include <vector>

class CvColourScheme;
class KestrumMeter;

/**
    Kestrum's live display: scrolling histories of the detector level, the
    processed-signal level and the gain the engine applies over a dB grid,
    with the transfer curve, the threshold lines and the operating point, an
    "Audition" badge and, while the mouse is over the display or its meters,
    the meters' read-outs.

    A timer thread of its own samples the engine's published readings every
    30 ms and appends to the histories; it only asks for repaints. It also
    clocks the two meters it is given, so that the three displays move in
    one frame rather than three: each frame costs the message thread far
    more than what it draws. Painting and the display settings the editor
    feeds it belong to the message thread. What both threads touch is kept
    under one lock, which nothing holds for long and the audio thread never
    sees.
*/
class VisualizerVantor2D : public CvThreadSafeRepainter, public juce::HighResolutionTimer
{
public:
    static constexpr int tickMilliseconds = 30;
    static constexpr int initialHistoryLength = 300;
    static constexpr double rangeDb = 80.0;
    // Blocks must have stopped for longer than this before the histories rest.
    static constexpr juce::int64 idleMilliseconds = 200;
    static constexpr double thresholdMoveDb = 0.01;
    static constexpr float ratioOrKneeMove = 0.01f;

    static constexpr juce::uint32 darkBackground = 0xff000000;
    static constexpr juce::uint32 lightBackground = 0xffd3d3d3;
    static constexpr juce::uint32 processedColour = 0xffff1493; // deep pink
    static constexpr juce::uint32 detectorColour = 0xff00bfff;  // deep sky blue
    static constexpr juce::uint32 gainColour = 0xffff0000;

    // The read-out boxes at the bottom right and the badge at the top.
    static constexpr int readoutWidth = 50;
    static constexpr int readoutHeight = 60;
    static constexpr int readoutRowHeight = 20;
    static constexpr int inputReadoutRight = 110; // from the right edge
    static constexpr int outputReadoutRight = 55;
    static constexpr int readoutBottom = 65; // from the bottom edge

    struct DisplayParameters
    {
        float threshold = 1.0f;          // normalised, without modulation
        float modulatedThreshold = 1.0f; // normalised
        float ratio = 1.0f;
        float kneeDb = 0.0f;
        bool expand = false;
        bool audition = false;
    };

    // Starts sampling at once, and stops the meters' own timers to step them
    // on its own; they must stay until its timer has stopped. Either meter
    // may be null.
    VisualizerVantor2D (CvColourScheme* scheme, const KestrumEngineReadings& readings, KestrumMeter* inputMeter,
                        KestrumMeter* outputMeter);
    ~VisualizerVantor2D() override;

    //==============================================================================
    // Message thread: what the editor's timer and mouse handling feed it.
    void setDisplayEnabled (bool enabled);
    bool isDisplayEnabled() const;
    void setIdle (bool isIdle);
    bool isIdle() const;
    // Sets the zoom (1 shows 80 dB, 5 shows 16 dB) and the offset with it.
    void setZoom (float zoom);
    float getZoom() const;
    void setAutoThreshold (bool on);
    bool isAutoThreshold() const;
    void setDisplayParameters (const DisplayParameters& parameters);
    DisplayParameters getDisplayParameters() const;
    void setMouseOver (bool isOver);
    bool isMouseOver() const;

    //==============================================================================
    // Timer thread (or a test with the timer stopped): one 30 ms step.
    void hiResTimerCallback() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    // Repaints what the last steps moved: this display, its meters or both.
    void handleMessage (const juce::Message& message) override;

    //==============================================================================
    // What a step and a paint work out, for the display and its tests.

    // The height of a level in dB in a height h at a zoom: 0 dB at the top,
    // -80 / zoom dB at the bottom.
    static float levelToY (double levelDb, float zoom, float height) noexcept;

    // Where a history entry drawn at one zoom lies at another, for the same level.
    static float rescaleY (float y, float height, float oldZoom, float newZoom) noexcept;

    // The dB the visible range spans at a zoom.
    static double visibleRangeDb (float zoom) noexcept { return rangeDb / zoom; }

    // The grid's levels and their labels at a zoom: 0 dB first.
    struct GridLine
    {
        double levelDb;
        juce::String label;
    };
    static std::vector<GridLine> gridLines (float zoom);

    // The transfer curve in an area of w x h: one point per column.
    std::vector<juce::Point<float>> curvePoints (int width, int height) const;
    // The operating point's centre in the component.
    juce::Point<float> operatingPoint() const;
    // The threshold the curve uses: the engine's in force while the automatic
    // threshold is on, else the set one with modulation.
    double curveThresholdDb() const;

    // A meter's held level as a read-out: "-12", "-5.3".
    static juce::String readoutText (float heldLevel);

    // The three histories, oldest entry first.
    enum History
    {
        detectorHistory = 0,
        processedHistory,
        gainHistory,
        numHistories
    };
    std::vector<float> getHistory (History which) const;
    int getWriteIndex() const;

    bool isFullRedrawPending() const;
    bool areParametersChanged() const;
    // The number of times the layer images were drawn afresh.
    int getLayerRedrawCount() const noexcept { return layerRedraws; }
    int getCurveRedrawCount() const noexcept { return curveRedraws; }

private:
    // Everything below the lock is shared between the timer thread and the
    // message thread.
    void rescaleHistoriesLocked();
    bool noteThresholdLocked();
    double curveThresholdLocked() const;

    void redrawGrid (float zoom, const CvColourScheme& scheme);
    void redrawThresholds (float zoom, const DisplayParameters& parameters, const CvColourScheme& scheme);
    void redrawCurve (float zoom, double thresholdDb, bool autoThreshold, const DisplayParameters& parameters,
                      const CvColourScheme& scheme);
    void drawHistories (juce::Graphics& g, juce::Colour background, juce::uint64 steps, juce::uint64 generation);
    void drawHistoryStrip (juce::Graphics& g, juce::Colour background, float fromX, float toX);
    void compose();
    void drawComposite (juce::Graphics& g);
    void drawReadouts (juce::Graphics& g) const;
    void drawAuditionBadge (juce::Graphics& g) const;

    CvColourScheme* colourScheme;
    const KestrumEngineReadings& readings;
    KestrumMeter* inputMeter;
    KestrumMeter* outputMeter;
    // What the message thread is to repaint, set by the timer thread.
    std::atomic<bool> displayMoved { false }, inputMeterMoved { false }, outputMeterMoved { false };
    juce::Font gridFont;
    juce::Font readoutFont;

    mutable std::mutex lock;
    std::vector<float> histories[numHistories];
    int writeIndex = 0;
    // Counted so that a paint can tell how far the histories scrolled since
    // the last one, and whether they were rescaled or cleared meanwhile.
    juce::uint64 historySteps = 0;
    juce::uint64 historyGeneration = 0;
    int historyHeight = 0;
    bool displayEnabled = true;
    bool idle = false;
    bool lastTickDisplayEnabled = true;
    float zoomFactor = 1.0f;
    float historyZoom = 1.0f;
    bool autoThreshold = false;
    DisplayParameters display;
    DisplayParameters displayAtLastChange;
    double lastThresholdDb = 0.0;
    double lastDetectorDb = -rangeDb;
    bool mouseOver = false;
    bool lastPaintShowedReadouts = false;
    bool parametersChanged = false;
    bool fullRedraw = true;

    // Message thread only.
    juce::Image gridLayer, thresholdLayer, curveLayer, composite;
    juce::Image screenComposite; // the composite at the screen's pixel size
    juce::Colour layerTextColour;
    // What a paint draws, kept so that a frame allocates nothing.
    std::vector<float> paintedHistories[numHistories];
    juce::Path strokedPath;
    // The histories as the last paint drew them, at the screen's pixel size.
    juce::Image historyImage;
    juce::Colour historyImageBackground;
    juce::uint64 historyImageSteps = 0;
    juce::uint64 historyImageGeneration = 0;
    int layerRedraws = 0;
    int curveRedraws = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisualizerVantor2D)
};
