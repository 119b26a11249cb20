#pragma once

#include "framework/processor/ModulationContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CvColourScheme;
class CvParameter;
class ModulationController;
class ModulationManager;
class ModulationOutput;
class Modulator;
class PinComponent;

// One framed slot of the modulation rack: the controller with the type menu,
// icon and modulator at its left, one output column per output to its right.
// For the ordinary types the outputs follow the cables, always leaving one
// free output at the end; a type with a fixed output count has exactly that
// many.
class ModulationComponent : public juce::Component
{
public:
    static constexpr int numLayoutCacheEntries = 11;

    explicit ModulationComponent (ModulationManager* manager);
    ~ModulationComponent() override;

    void addOutput();
    void rebuildOutputs();
    void refreshOutputNames();
    void updateLayout();

    // Audio thread, from the manager's pass: the modulator's latest value.
    void setLastValue (float value) noexcept { lastValue = value; }
    void updateControlRate();

    void syncControls();
    void applyColourScheme();
    void writeState (juce::XmlElement& element);
    void readState (const juce::XmlElement& element);

    // The connection layout of the current output count, kept across a
    // change to a type with another count.
    void saveLayout (int outputCount);
    void restoreLayout (int outputCount);

    ModulationController* getController() const noexcept { return controller.get(); }
    Modulator* getModulator() const noexcept;
    juce::Colour getColour() const noexcept { return colour; }
    void setColour (juce::Colour newColour);
    using juce::Component::setColour;
    int getIndex() const noexcept { return index; }
    void setIndex (int newIndex) noexcept { index = newIndex; }
    int getSerial() const noexcept { return serial; }
    float getLastValue() const noexcept { return lastValue; }

    int getNumOutputs() const noexcept { return outputs.size(); }
    ModulationOutput* getOutput (int i) const noexcept { return outputs[i]; }
    PinComponent* getOutputPin (int i) const noexcept;
    // 1-based index of the output that owns the socket, 0 when none.
    int indexOfOutputPin (const PinComponent* pin) const noexcept;
    // Deletes output i together with every cable at its socket or its scale socket.
    void deleteOutput (int i);
    void deleteAllOutputs();

    void setMinimized (bool shouldBeMinimized);
    bool isMinimized() const noexcept { return minimized; }
    const juce::XmlElement& getLayoutCacheEntry (int i) const { return *layoutCache[i]; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Runs the context menu's choice; 0 (dismissed) and unknown ids do nothing.
    void handleMenuResult (int result, CvParameter* rightClickedParameter);

private:
    // An output added without laying the slot out.
    ModulationOutput* appendOutput();
    // Appends the stored outputs, then lays the slot out once.
    void readOutputs (const juce::XmlElement& outputList);

    juce::OwnedArray<ModulationOutput> outputs;
    int index = 0;
    juce::OwnedArray<juce::XmlElement> layoutCache;
    ModulationManager* manager;
    float lastValue = 0.0f;
    std::unique_ptr<ModulationController> controller;
    juce::Colour colour;
    bool bipolar = true;
    bool tempoSync = false;
    bool minimized = false;
    int serial = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationComponent)
};
