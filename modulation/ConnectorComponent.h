#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ModulationManager;
class PinComponent;

// A cable from an output socket to an input socket, drawn in the modulation
// panel above everything else. Only its two end stubs catch the mouse, so the
// controls under the faint middle part stay usable.
class ConnectorComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit ConnectorComponent (ModulationManager* manager);
    ~ConnectorComponent() override;

    void setSource (PinComponent* socket);
    void setTarget (PinComponent* socket);
    PinComponent* getSource() const noexcept { return source; }
    PinComponent* getTarget() const noexcept { return target; }

    // Recomputes the ends from the sockets and the colour from the source's slot.
    void updateGeometry();
    void updateBounds();

    // A free end, in panel coordinates.
    void setSourceEnd (float x, float y);
    void setTargetEnd (float x, float y);

    struct Ends
    {
        float sourceX, sourceY, targetX, targetY;
    };

    Ends getEnds() const;

    // Distances from a panel point to the source end and to the target end.
    std::pair<float, float> getEndDistances (float x, float y) const;

    // Appends the source to the target's list, once; unlink takes it out again.
    void link();
    void unlink();
    bool isLinked() const noexcept { return linked; }

    juce::Colour getCableColour() const noexcept { return colour; }
    void setCableColour (juce::Colour c) noexcept { colour = c; }
    bool isDragging() const noexcept { return dragging; }
    const juce::Path& getHitPath() const noexcept { return hitPath; }
    const juce::Path& getFullPath() const noexcept { return fullPath; }

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::Point<float> socketCentre (PinComponent* socket) const;
    juce::Rectangle<int> computeBounds() const;

    PinComponent* source = nullptr;
    PinComponent* target = nullptr;
    ModulationManager* manager;
    float sourceEndX = 0.0f, sourceEndY = 0.0f;
    float targetEndX = 0.0f, targetEndY = 0.0f;
    juce::Path fullPath, endsPath, hitPath;
    bool dragging = false;
    bool linked = false;
    juce::Colour colour { 0xff000000 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectorComponent)
};
