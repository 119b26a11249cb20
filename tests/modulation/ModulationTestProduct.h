/*
 * Gives the modulation tests a small processor and helpers that work its slots as a user would.
 * Constructing the product makes the manager first, because the parameters' input pins are created
 * with it. The rack functions take the manager and a slot index and change a slot's type, turn its
 * knobs or draw cables between pins. Time moves on either through processAudioBlock, with one
 * modulation pass per sample of the buffer, or through runPasses, which calls the manager without
 * any audio.
 */
#pragma once

#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvPluginProcessor.h"
#include "modulation/ConnectorComponent.h"
#include "modulation/ModulationComponent.h"
#include "modulation/ModulationController.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationOutput.h"
#include "modulation/ModulationSlider.h"
#include "modulation/Modulator.h"
#include "modulation/ModulatorTypes.h"
#include "modulation/PinComponent.h"

// A product on the framework with two modulatable parameters, "Mix" and
// "Level", and the sixteen automation slots. Its block runs the modulation
// pass once per sample and records the modulated values the DSP would read.
class ModulationTestProduct : public CvPluginProcessor
{
public:
    // getCvParameter is given these indices, so their order has to follow the order in which
    // createParameters pushes the parameters.
    enum
    {
        mixIndex = 0,
        levelIndex,
        numProductParameters
    };

    ModulationTestProduct()
        : CvPluginProcessor (BusesProperties()
                                 .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        // createParameters passes this manager to createInputPin, so it has to exist before
        // initialise() sets the processor up.
        modulationManager = std::make_unique<ModulationManager> (this);
        setSettingsTag ("MODTESTSETTINGS");
        initialise();
    }

    const juce::String getName() const override { return "Corvane Modtest"; }
    void prepareToPlay (double sampleRate, int) override { setSharedSampleRate (sampleRate); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    int getNumModulationParameters() override { return 16; }

    void createParameters() override
    {
        for (const char* id : { "Mix", "Level" })
        {
            auto* parameter =
                new CvParameter (id, 0.5f, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "", id);
            parameter->createInputPin (modulationManager.get(), 0.5f, 0.95f);
            parameters.push_back (parameter);
        }
    }

    void processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ModulationContext context;
            // Taken before the pass, because this same sample of channel 0 is overwritten with
            // Mix's value at the end of the loop body. Other channels keep their input.
            context.input = buffer.getSample (0, i);
            context.followerInput = context.input;
            advanceModulation (context);
            buffer.setSample (0, i, getCvParameter (mixIndex)->getScaledValue());
        }
    }

    // Counts its calls, so a test can tell how often new parameter values were asked for.
    void updateParameters() override { ++parameterReadings; }

    ModulationManager& manager() { return *ModulationManager::of (*this); }
    CvParameter& mix() { return *getCvParameter (mixIndex); }
    CvParameter& level() { return *getCvParameter (levelIndex); }

    int parameterReadings = 0;
};

// Shortcuts into a rack, for tests.
namespace rack
{
    inline ModulationComponent& slot (ModulationManager& manager, int index)
    {
        return *manager.getSlot (index);
    }
    inline Modulator& modulator (ModulationManager& manager, int index)
    {
        return *manager.getSlot (index)->getModulator();
    }

    inline CvParameter& knob (ModulationManager& manager, int slotIndex, const juce::String& name)
    {
        // Searches the modulator the slot holds at this moment, so set the slot's type before
        // asking for a knob that belongs to that type.
        auto* slider = modulator (manager, slotIndex).findSlider (name);
        jassert (slider != nullptr);
        return *slider->getParameter();
    }

    inline PinComponent* knobPin (ModulationManager& manager, int slotIndex, const juce::String& name)
    {
        return PinComponent::of (knob (manager, slotIndex, name).getInputPin());
    }

    inline PinComponent* outputPin (ModulationManager& manager, int slotIndex, int output)
    {
        return manager.getSlot (slotIndex)->getOutputPin (output);
    }

    // Cables as the user makes them: connected, then each slot rebuilds its outputs.
    // A target may be a parameter's socket as the framework holds it.
    inline ConnectorComponent* cable (ModulationManager& manager, PinComponent* source, CvModulationSocket* target)
    {
        auto* made = manager.connect (source, PinComponent::of (target));
        manager.refreshSlots();
        return made;
    }

    inline void setType (ModulationManager& manager, int slotIndex, int typeId)
    {
        auto& box = manager.getSlot (slotIndex)->getController()->getTypeBox();
        // The choice is made silently and the controller's callback is then called by hand, so it
        // runs once and has finished when setType returns.
        box.setSelectedId (typeId, juce::dontSendNotification);
        manager.getSlot (slotIndex)->getController()->comboBoxChanged (&box);
    }

    // A macro's output value is its AMP knob: a constant source for sums.
    inline void makeMacro (ModulationManager& manager, int slotIndex, float ampNormalised)
    {
        setType (manager, slotIndex, ModulatorTypes::macro);
        knob (manager, slotIndex, "AMP").setValue (ampNormalised);
    }

    // The result is that of the last pass alone: with a count of 3, a tick on the first pass is
    // not reported. A count of 0 returns false.
    inline bool runPasses (ModulationManager& manager, int count)
    {
        ModulationContext context;
        bool ticked = false;

        for (int i = 0; i < count; ++i)
            ticked = manager.processSample (&context);

        return ticked;
    }
} // namespace rack
