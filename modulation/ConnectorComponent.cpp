/*
 * Draws a cable between two sockets and lets the user pull an end loose. The ends are held in the
 * manager's coordinates, taken from the sockets or, for an end without one, from the last position
 * set. When they move, updateBounds fits the component around them and resized rebuilds the paths
 * that paint and hitTest use. Apart from this geometry, link and unlink register the source with
 * the target socket, and a socket may be swapped only while the cable is unlinked.
 */
#include "modulation/ConnectorComponent.h"

#include "modulation/ModulationComponent.h"
#include "modulation/ModulationManager.h"
#include "modulation/PinComponent.h"

#include <cmath>

namespace
{
    constexpr float stubLength = 15.0f;
    constexpr float grabWidth = 14.0f;
    constexpr float lineWidth = 1.5f;
    constexpr float sag = 150.0f;
    constexpr float flatteningTolerance = 0.6f;
    constexpr float socketClearance = 7.0f;

    juce::PathStrokeType stroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    }

    // Flattens with the same tolerance as the length measured in resized, so that distances along
    // the curve agree with that length.
    juce::Point<float> pointAlong (const juce::Path& curve, float distance)
    {
        return curve.getPointAlongPath (distance, juce::AffineTransform(), flatteningTolerance);
    }
} // namespace

ConnectorComponent::ConnectorComponent (ModulationManager* m)
    : manager (m)
{
    setInterceptsMouseClicks (true, false);
}

ConnectorComponent::~ConnectorComponent()
{
    // A cable still linked here calls into its target, so both sockets must outlive it or be
    // unlinked first.
    unlink();
}

// Does nothing until both ends have a socket. The flag keeps a second call from adding the source
// twice.
void ConnectorComponent::link()
{
    if (linked || source == nullptr || target == nullptr)
        return;

    target->addSource (source);
    linked = true;
}

void ConnectorComponent::unlink()
{
    if (! linked)
        return;

    if (target != nullptr && source != nullptr)
        target->removeSource (source);

    linked = false;
}

void ConnectorComponent::setSource (PinComponent* socket)
{
    if (socket == source)
        return;

    // unlink removes whatever pair is set at that moment, so a swap while linked would leave the
    // old source registered with the target.
    jassert (! linked);
    source = socket;
    updateGeometry();
}

void ConnectorComponent::setTarget (PinComponent* socket)
{
    if (socket == target)
        return;

    jassert (! linked);
    target = socket;
    updateGeometry();
}

juce::Point<float> ConnectorComponent::socketCentre (PinComponent* socket) const
{
    return manager->getPinCentre (socket).toFloat();
}

void ConnectorComponent::updateGeometry()
{
    // An end without a socket keeps its stored position, so a loose end stays where the mouse last
    // put it.
    auto newSource = source != nullptr ? socketCentre (source) : juce::Point<float> (sourceEndX, sourceEndY);
    auto newTarget = target != nullptr ? socketCentre (target) : juce::Point<float> (targetEndX, targetEndY);

    if (source != nullptr)
        if (auto* slot = source->getOwnerSlot())
            colour = slot->getColour();

    const bool changed = newSource.x != sourceEndX || newSource.y != sourceEndY || newTarget.x != targetEndX
                         || newTarget.y != targetEndY;

    sourceEndX = newSource.x;
    sourceEndY = newSource.y;
    targetEndX = newTarget.x;
    targetEndY = newTarget.y;

    if (changed)
        updateBounds();
}

void ConnectorComponent::setSourceEnd (float x, float y)
{
    sourceEndX = x;
    sourceEndY = y;
    updateBounds();
}

void ConnectorComponent::setTargetEnd (float x, float y)
{
    targetEndX = x;
    targetEndY = y;
    updateBounds();
}

// Asks attached sockets for their centres afresh, whereas getEndDistances measures from the
// positions last stored.
ConnectorComponent::Ends ConnectorComponent::getEnds() const
{
    const auto s = source != nullptr ? socketCentre (source) : juce::Point<float> (sourceEndX, sourceEndY);
    const auto t = target != nullptr ? socketCentre (target) : juce::Point<float> (targetEndX, targetEndY);
    return { s.x, s.y, t.x, t.y };
}

std::pair<float, float> ConnectorComponent::getEndDistances (float x, float y) const
{
    const juce::Point<float> p (x, y);
    return { p.getDistanceFrom ({ sourceEndX, sourceEndY }), p.getDistanceFrom ({ targetEndX, targetEndY }) };
}

juce::Rectangle<int> ConnectorComponent::computeBounds() const
{
    const float sx = sourceEndX, sy = sourceEndY, tx = targetEndX, ty = targetEndY;

    // The margins leave room for the stroke and for truncation to whole pixels: ends at x 40 and
    // 100 give a left edge of 28 and a width of 86, so the box reaches 114.
    const int x = (int) juce::jmin (sx, tx) - 12;
    const int width = (int) std::abs (sx - tx) + 26;

    // A hanging cable needs room for its sag below the target.
    if (source != nullptr && target != nullptr && ty > sy)
        return { x, (int) sy - 12, width, (int) std::abs (sy - (ty + sag)) + 16 };

    return { x, (int) juce::jmin (sy, ty) - 12, width, (int) std::abs (sy - ty) + 16 };
}

void ConnectorComponent::updateBounds()
{
    const auto bounds = computeBounds();

    if (bounds == getBounds())
    {
        // Equal bounds do not mean equal ends: swapping left and right gives the same box but a
        // mirrored curve, and setBounds would not call resized for it.
        resized();
    }
    else
    {
        const bool sameSize = bounds.getWidth() == getWidth() && bounds.getHeight() == getHeight();
        setBounds (bounds);

        // A move alone does not resize, but the paths are relative to the position.
        if (sameSize)
            resized();
    }

    repaint();
}

void ConnectorComponent::resized()
{
    fullPath.clear();
    endsPath.clear();
    hitPath.clear();

    const juce::Point<float> s (sourceEndX - (float) getX(), sourceEndY - (float) getY());
    const juce::Point<float> t (targetEndX - (float) getX(), targetEndY - (float) getY());

    juce::Path curve;
    curve.startNewSubPath (s);

    // The same test as in computeBounds, which must stay in step or the sag would be clipped. The
    // control point lies midway between the ends, 150 below the source: x 20 and 100 put it at 60.
    if (source != nullptr && target != nullptr && t.y > s.y)
        curve.quadraticTo (juce::jmin (s.x, t.x) + std::abs (s.x - t.x) / 2.0f, s.y + sag, t.x, t.y);
    else
        curve.cubicTo (s.x, s.y + 0.33f * (t.y - s.y), t.x, s.y + 0.66f * (t.y - s.y), t.x, t.y);

    // While one end follows the mouse the whole cable is drawn opaque.
    if (source == nullptr || target == nullptr)
    {
        stroke (grabWidth).createStrokedPath (hitPath, curve);
        stroke (lineWidth).createStrokedPath (endsPath, curve);
        return;
    }

    // With both ends attached, only a stub at each end is opaque and takes clicks; the middle is
    // drawn faint and lets them through.
    const float length = curve.getLength (juce::AffineTransform(), flatteningTolerance);

    juce::Path stubs;
    stubs.startNewSubPath (s);

    for (int i = 0; i <= (int) stubLength; ++i)
        stubs.lineTo (pointAlong (curve, (float) i));

    // Whole steps may stop short of the end: a length of 100.4 starts at 85 and steps to 100, so
    // the check after the loop adds the last point at 100.4.
    const int farStart = (int) (length - stubLength);
    stubs.startNewSubPath (pointAlong (curve, (float) farStart));

    float distance = (float) farStart;

    for (; distance <= length; distance += 1.0f)
        stubs.lineTo (pointAlong (curve, distance));

    if (distance - 1.0f < length)
        stubs.lineTo (pointAlong (curve, length));

    stroke (grabWidth).createStrokedPath (hitPath, stubs);
    stroke (lineWidth).createStrokedPath (endsPath, stubs);
    stroke (lineWidth).createStrokedPath (fullPath, curve);
}

bool ConnectorComponent::hitTest (int x, int y)
{
    const juce::Point<float> p ((float) x, (float) y);
    const juce::Point<float> s (sourceEndX - (float) getX(), sourceEndY - (float) getY());
    const juce::Point<float> t (targetEndX - (float) getX(), targetEndY - (float) getY());

    // Near a socket the click belongs to the socket.
    return hitPath.contains (p) && p.getDistanceFrom (s) > socketClearance && p.getDistanceFrom (t) > socketClearance;
}

void ConnectorComponent::paint (juce::Graphics& g)
{
    g.setColour (colour.withAlpha (0.4f));
    // Empty while an end is loose, so only the opaque path shows then.
    g.fillPath (fullPath);
    g.setColour (colour);
    g.fillPath (endsPath);
}

void ConnectorComponent::mouseDown (const juce::MouseEvent&)
{
    // Cleared on each press, since mouseUp leaves it set.
    dragging = false;
}

void ConnectorComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
    {
        manager->dragCable (e);
        return;
    }

    // A plain click must not disconnect the cable.
    if (! e.mouseWasDraggedSinceMouseDown())
        return;

    dragging = true;
    // The ends and sockets are read after this call, and later drag events still arrive here, so
    // the manager must keep this object alive and its sockets set until the drag has ended.
    manager->removeConnection (this);

    const auto p = e.getEventRelativeTo (manager).position;
    const auto [toSource, toTarget] = getEndDistances (p.x, p.y);

    // The nearer end comes loose and follows the mouse.
    if (toSource < toTarget)
        manager->startCableDrag (nullptr, target, e);
    else
        manager->startCableDrag (source, nullptr, e);
}

void ConnectorComponent::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
        manager->endCableDrag (e);
}
