#pragma once

#include "framework/processor/ModulationContext.h"
#include "modulation/CvMinimizableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

class AutomatableCvSVGButton;
class CvParameter;
class ModulationComponent;
class ModulationManager;
class ModulationSlider;
class PinComponent;

// The base of every modulator type: at once the panel that shows the type's
// controls inside its slot and the source the modulation pass asks for one
// value per sample. It owns the "AMP" knob; the lists of knobs, buttons and
// trigger sockets only refer to what the types own.
//
// getNextValue and updateControlRate run on the audio thread inside the pass;
// everything else on the message thread.
class Modulator : public CvMinimizableComponent, public juce::Slider::Listener
{
public:
    static constexpr int maxFixedOutputs = 10;

    Modulator (ModulationManager* manager, ModulationComponent* slot);
    ~Modulator() override;

    void setMinimized (bool shouldBeMinimized) override;
    virtual juce::Image createIcon (juce::Colour colour) = 0;
    virtual float getNextValue (const ModulationContext* context) = 0;

    // What count calls of getNextValue give, contexts[i] for the i-th. The
    // pass uses it only while every socket that readsEveryPass names holds
    // still for the whole run; a type computes the run in one loop.
    virtual void getNextValues (const ModulationContext* contexts, int count, float* values);

    // The same run where only its last value, values[count - 1], is wanted
    // (nothing reads the others): a type may leave the other values
    // unwritten, but leaves itself as the whole run would.
    virtual void getLastOfNextValues (const ModulationContext* contexts, int count, float* values);

    // For types with fixed outputs: the same run, with outputRuns[j][i] the
    // value outputValues[j] holds after the i-th call (j below
    // getFixedOutputCount()).
    virtual void getNextOutputValues (const ModulationContext* contexts, int count, float* values,
                                      float* const* outputRuns);

    // True when any run from here on, until the rack's structure next
    // changes, gives +0 for every value and every fixed output, as it gives
    // them now, and leaves the modulator as it is; the pass then need not
    // write runs it has already written.
    virtual bool restsAtZero() const noexcept { return false; }

    // A type whose value is a recurrence from one sample to the next spends a
    // run waiting for each step; several slots of it gain from running in one
    // loop, their recurrences side by side. Such a type names a function that
    // computes runs for a group of its modulators: values[m] for group[m],
    // exactly what group[m]->getNextValues would give, under the same
    // condition. Types without one (nullptr) run one at a time.
    using SideBySideRun = void (*) (Modulator* const* group, int groupSize, const ModulationContext* contexts,
                                    int count, float* const* values);
    virtual SideBySideRun getSideBySideRun() const { return nullptr; }

    // Whether getNextValue reads the socket's sum, so that a cable into it
    // feeds back within the rack from one pass to the next; false for sockets
    // that only updateControlRate reads.
    virtual bool readsEveryPass (const PinComponent* socket) const;
    // True for types that read the context (the product's input, sidechain
    // or gain reduction); a product whose rack has none need not fill it.
    virtual bool readsContext() const { return false; }
    virtual void writeState (juce::XmlElement& element);
    virtual void readState (const juce::XmlElement& element);
    virtual void applyColourScheme();
    virtual void resetPhase() {}
    virtual void setBipolar (bool shouldBeBipolar) { bipolar.store (shouldBeBipolar, std::memory_order_relaxed); }
    virtual void updateControlRate() {}
    virtual void trigger (juce::Component* source) { juce::ignoreUnused (source); }
    virtual void releaseGate() {}
    virtual void syncControls();
    virtual int getFixedOutputCount() const { return 0; }

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    void addSlider (ModulationSlider* slider) { sliders.add (slider); }
    void addButton (AutomatableCvSVGButton* button) { buttons.add (button); }
    void addTriggerPin (PinComponent* pin) { triggerPins.add (pin); }
    juce::Array<ModulationSlider*> getSliders() const { return sliders; }
    juce::Array<AutomatableCvSVGButton*> getButtons() const { return buttons; }
    juce::Array<PinComponent*> getTriggerPins() const { return triggerPins; }
    ModulationSlider* findSlider (const juce::String& xmlName) const;

    juce::String getOutputName (int index) const { return outputNames[(size_t) index]; }
    float getOutputValue (int index) const { return outputValues[(size_t) index]; }

    void setTempoSync (bool on);
    bool isTempoSync() const noexcept { return tempoSync.load (std::memory_order_relaxed); }
    bool isBipolar() const noexcept { return bipolar.load (std::memory_order_relaxed); }

    float getLastValue() const noexcept { return lastValue; }
    ModulationSlider* getAmpSlider() const noexcept { return ampSlider.get(); }
    CvParameter* getAmpParameter() const noexcept { return ampParameter; }
    ModulationManager* getManager() const noexcept { return manager; }
    ModulationComponent* getSlot() const noexcept { return slot; }

protected:
    // Writes "sliders" and "buttons"; the types set "type" first.
    void writeControls (juce::XmlElement& element);

    juce::Array<ModulationSlider*> sliders;
    juce::Array<AutomatableCvSVGButton*> buttons;
    juce::Array<PinComponent*> triggerPins;
    ModulationManager* manager;
    float lastValue = 0.0f;
    // Read by the pass, set on the message thread.
    std::atomic<bool> bipolar { true };
    std::atomic<bool> tempoSync { true };
    std::unique_ptr<ModulationSlider> ampSlider;
    CvParameter* ampParameter = nullptr;
    std::vector<float> outputValues;
    std::vector<juce::String> outputNames;
    ModulationComponent* slot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Modulator)
};
