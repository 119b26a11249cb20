/*
 * Keeps two forms of one envelope in step: the normalised values in cache and the pixel geometry
 * derived from them. On a timer tick, values flow from the parameters through cache into layOut,
 * which places the corners, control points and handles that paint draws. A drag runs the other
 * way: dragTo moves a corner or an offset, pushParameters turns the geometry back into values, and
 * layOut rebuilds from cache. After an edit pushParameters has to run before layOut, or a moved
 * corner is overwritten from the old values.
 */
#include "modulation/CvADSRComponent.h"

#include "framework/processor/CvParameter.h"

#include <cmath>

const juce::Colour CvADSRComponent::envelopeColour (0xcc00ffff);

namespace
{
    constexpr int refreshMs = 30;
    const juce::Colour backgroundColour (0xb3000000);
    const juce::Colour playbackColour (0xb3ffffff);

    // Where a curve offset stands in its range: 0.5 is a straight segment. A
    // segment that cannot bend (its maximum is 0) is straight.
    float curveValueFor (float offset, float maximum)
    {
        if (! (maximum > 0.0f))
            return 0.5f;

        // Maps -maximum..maximum onto 0..1: an offset of 5 with a maximum of 20 gives (0.25 + 1) *
        // 0.5 = 0.625. timerCallback applies the inverse.
        return juce::jlimit (0.0f, 1.0f, (offset / maximum + 1.0f) * 0.5f);
    }
} // namespace

// Nothing is laid out here: the points stay at the origin until the first tick, and a later resize
// is picked up by the next one.
CvADSRComponent::CvADSRComponent()
{
    setSize (100, 50);
    startTimer (refreshMs);
}

CvADSRComponent::~CvADSRComponent()
{
    stopTimer();
}

//==============================================================================
float CvADSRComponent::maximumOffset (Curve curve) const noexcept
{
    // Half the height between the segment's two ends. The control point rests midway, so at the
    // limit it is level with one of them. At height 50 with sustainY 26.5, attack gets 23.5, decay
    // and release 11.75 each. decayEnd.y has to be current before this is called.
    const auto h = (float) getHeight();
    const auto sustainY = decayEnd.y;

    switch (curve)
    {
        case attackSegment:
            return (h - topMargin) / 2.0f;
        case decaySegment:
            return (sustainY - topMargin) / 2.0f;
        case releaseSegment:
        case numCurves:
            break;
    }

    return (h - sustainY) / 2.0f;
}

void CvADSRComponent::layOut()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Full sustain lies at topMargin and zero at the bottom edge: at height 50, a value of 0.5
    // gives 0.5 * 47 + 3 = 26.5.
    const auto sustainY = (1.0f - cache[sustain]) * (h - topMargin) + topMargin;

    // Decay is measured from the peak, release back from the right edge: at width 100, values of
    // 0.25, 0.15 and 0.25 put the corners at 25, 40 and 75.
    peak = { w * cache[attack], topMargin };
    decayEnd = { w * (cache[attack] + cache[decay]), sustainY };
    releaseStart = { w - w * cache[release], sustainY };

    for (int c = 0; c < numCurves; ++c)
    {
        // A component lower than topMargin gives a negative maximum; the floor of 0 keeps jlimit's
        // bounds in order.
        const auto maximum = juce::jmax (0.0f, maximumOffset ((Curve) c));
        offsets[(size_t) c] = juce::jlimit (-maximum, maximum, offsets[(size_t) c]);
    }

    controls[attackSegment] = { peak.x / 2.0f, h / 2.0f + topMargin / 2.0f + offsets[attackSegment] };
    controls[decaySegment] = { (peak.x + decayEnd.x) / 2.0f,
                               sustainY / 2.0f + topMargin / 2.0f + offsets[decaySegment] };
    controls[releaseSegment] = { (releaseStart.x + w) / 2.0f, sustainY / 2.0f + h / 2.0f + offsets[releaseSegment] };

    // Each handle sits at the middle of its quadratic curve.
    handles[attackSegment] = { controls[attackSegment].x,
                               controls[attackSegment].y / 2.0f + h / 4.0f + topMargin / 4.0f };
    // The middle of a quadratic curve is a quarter of each end plus half the control point, so a
    // handle moves half as far as its offset.
    handles[decaySegment] = { controls[decaySegment].x,
                              controls[decaySegment].y / 2.0f + topMargin / 4.0f + sustainY / 4.0f };
    handles[releaseSegment] = { controls[releaseSegment].x,
                                controls[releaseSegment].y / 2.0f + sustainY / 4.0f + h / 4.0f };
}

void CvADSRComponent::timerCallback()
{
    for (int p = 0; p < numParameters; ++p)
        if (auto* parameter = parameters[(size_t) p])
            cache[(size_t) p] = parameter->getValue();

    // The corners first: the offsets' ranges follow from the sustain level.
    layOut();

    // Indexed by Curve, so the order has to match that enum.
    const Parameter curveParameters[] = { attackCurve, decayCurve, releaseCurve };

    // A curve value is a share of the range, not a distance, so the pixel offset scales with the
    // sustain level: 0.75 is half the maximum.
    for (int c = 0; c < numCurves; ++c)
        offsets[(size_t) c] = (2.0f * cache[curveParameters[c]] - 1.0f) * juce::jmax (0.0f, maximumOffset ((Curve) c));

    // Run again to place the control points and handles with the new offsets.
    layOut();
    repaint();
}

//==============================================================================
CvADSRComponent::Item CvADSRComponent::findItemAt (juce::Point<float> position) const
{
    // Where several points are within reach the first one wins, so the corners go before the curve
    // handles.
    const std::pair<Item, juce::Point<float>> candidates[] = {
        { Item::releaseStart, releaseStart },
        { Item::decayEnd, decayEnd },
        { Item::peak, peak },
        { Item::attackHandle, handles[attackSegment] },
        { Item::releaseHandle, handles[releaseSegment] },
        { Item::decayHandle, handles[decaySegment] },
    };

    for (const auto& [item, point] : candidates)
        if (position.getDistanceFrom (point) <= grabRadius)
            return item;

    return Item::none;
}

void CvADSRComponent::mouseDown (const juce::MouseEvent& e)
{
    dragged = findItemAt (e.position);
    lastMouseY = e.position.y;
}

void CvADSRComponent::mouseDrag (const juce::MouseEvent& e)
{
    dragTo (e.position);
}

void CvADSRComponent::mouseUp (const juce::MouseEvent& e)
{
    // A curve handle adds only the movement since the last event, so this final call counts
    // nothing twice.
    dragTo (e.position);
    dragged = Item::none;
}

void CvADSRComponent::dragTo (juce::Point<float> position)
{
    if (dragged == Item::none)
        return;

    const auto [x, y] = std::pair<float, float> (position.x, position.y);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    switch (dragged)
    {
        // The decay end stays put, so decay loses what attack gains. A position out of bounds is
        // ignored, not clamped, here and for the other corners.
        case Item::peak:
            if (x > 0.0f && x < decayEnd.x)
                peak.x = x;
            break;

        case Item::decayEnd:
            if (y >= topMargin && y <= h && x > peak.x && x < releaseStart.x)
            {
                decayEnd = { x, y };
                // Both ends of the sustain line share one height.
                releaseStart.y = y;
            }
            break;

        case Item::releaseStart:
            if (x > decayEnd.x && x <= w)
                releaseStart = { x, decayEnd.y };
            break;

        case Item::attackHandle:
            // Doubled because the handle moves half as far as the control point: 4 pixels of mouse
            // add 8 to the offset and move the handle by 4.
            offsets[attackSegment] += 2.0f * (y - lastMouseY);
            break;
        case Item::decayHandle:
            offsets[decaySegment] += 2.0f * (y - lastMouseY);
            break;
        case Item::releaseHandle:
            offsets[releaseSegment] += 2.0f * (y - lastMouseY);
            break;

        case Item::none:
            break;
    }

    // A new sustain height changes the decay and release ranges, so the offsets are cut to them
    // before they are turned into values.
    for (int c = 0; c < numCurves; ++c)
    {
        const auto maximum = juce::jmax (0.0f, maximumOffset ((Curve) c));
        offsets[(size_t) c] = juce::jlimit (-maximum, maximum, offsets[(size_t) c]);
    }

    lastMouseY = y;
    pushParameters();
    layOut();
    repaint();
}

void CvADSRComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Only the curve handles are tested, not the corners. A zero offset makes the segment
    // straight, which is stored as 0.5.
    for (const auto curve : { attackSegment, decaySegment, releaseSegment })
    {
        if (e.position.getDistanceFrom (handles[(size_t) curve]) <= grabRadius)
        {
            offsets[(size_t) curve] = 0.0f;
            pushParameters();
            layOut();
            repaint();
            return;
        }
    }
}

void CvADSRComponent::pushParameters()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    std::array<float, numParameters> values {};
    values[sustain] = 1.0f - (decayEnd.y - topMargin) / (h - topMargin);
    values[attack] = peak.x / w;
    values[decay] = (decayEnd.x - peak.x) / w;
    values[release] = (w - releaseStart.x) / w;
    values[attackCurve] = curveValueFor (offsets[attackSegment], maximumOffset (attackSegment));
    values[decayCurve] = curveValueFor (offsets[decaySegment], maximumOffset (decaySegment));
    values[releaseCurve] = curveValueFor (offsets[releaseSegment], maximumOffset (releaseSegment));

    for (int p = 0; p < numParameters; ++p)
    {
        const auto value = juce::jlimit (0.0f, 1.0f, values[(size_t) p]);

        // A zero width, or a height equal to topMargin, divides by zero; a result that is not
        // finite leaves the old value standing.
        if (! std::isfinite (values[(size_t) p]) || value == cache[(size_t) p])
            continue;

        // Cached even where no parameter is set, since layOut places the corners from the cache.
        cache[(size_t) p] = value;

        if (auto* parameter = parameters[(size_t) p])
            parameter->setValueFromUI (value);
    }
}

//==============================================================================
void CvADSRComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (backgroundColour);

    juce::Path envelope;
    envelope.startNewSubPath (0.0f, h);
    envelope.quadraticTo (controls[attackSegment], peak);
    envelope.quadraticTo (controls[decaySegment], decayEnd);
    envelope.lineTo (releaseStart);
    envelope.quadraticTo (controls[releaseSegment], { w, h });

    g.setColour (envelopeColour);
    g.strokePath (envelope, juce::PathStrokeType (2.0f));

    const auto radius = cornerDiameter / 2.0f;
    g.setColour (juce::Colours::white);

    for (const auto& corner : { peak, decayEnd, releaseStart })
        g.fillEllipse (corner.x - radius, corner.y - radius, cornerDiameter, cornerDiameter);

    g.setColour (envelopeColour);

    for (const auto& handle : handles)
        g.drawEllipse (handle.x - radius, handle.y - radius, cornerDiameter, cornerDiameter, 1.0f);

    // setPlaybackPosition does not repaint, so the line moves with the next timer tick.
    g.setColour (playbackColour);
    const auto playbackX = w * playbackPosition;
    g.drawLine (playbackX, 0.0f, playbackX, h, 1.0f);
    g.drawRect (getLocalBounds(), 1);
}
