#include "modulation/ModulationPass.h"

#include "framework/processor/CvParameter.h"
#include "modulation/ModulationComponent.h"
#include "modulation/ModulationOutput.h"
#include "modulation/ModulationSlider.h"
#include "modulation/Modulator.h"
#include "modulation/PinComponent.h"

#include <algorithm>

void ModulationPass::rebuild (const juce::OwnedArray<ModulationComponent>& slotList,
                              const juce::Array<PinComponent*>& inputSockets)
{
    slots.clear();
    boundSlots.clear();
    outputs.clear();
    shownOutputs.clear();
    everyPassInputs.clear();
    runInputs.clear();
    sourceValues.clear();
    settlingSockets.clear();
    hasUncomputedSource = false;

    bool anyReadsContext = false;

    // The every-pass sockets of each slot, by slot index.
    std::vector<std::pair<const PinComponent*, size_t>> everyPassSockets;

    for (auto* component : slotList)
    {
        if (component == nullptr || component->getController() == nullptr)
            continue;

        auto* modulator = component->getModulator();

        if (modulator == nullptr)
            continue;

        anyReadsContext = anyReadsContext || modulator->readsContext();
        const auto slotIndex = slots.size();
        const bool fixedOutputs = modulator->getFixedOutputCount() != 0;
        const int numFixed = juce::jmin (component->getNumOutputs(), (int) Modulator::maxFixedOutputs);
        Slot slot{component, modulator, (int) outputs.size(), 0, (int) shownOutputs.size(), 0, false, nullptr, fixedOutputs};

        for (int i = 0; i < component->getNumOutputs(); ++i)
        {
            auto* output = component->getOutput (i);

            if (auto* scalePin = output->getScalePin())
                everyPassSockets.emplace_back (scalePin, slotIndex);

            if (fixedOutputs ? i < numFixed : output->getPin()->feedsCables)
                outputs.push_back ({output, output->getPin(), fixedOutputs ? i : -1, nullptr, nullptr});
            else if (!fixedOutputs)
                shownOutputs.push_back (output);
        }

        slot.endShown = (int) shownOutputs.size();

        for (auto* slider : modulator->getSliders())
            if (auto* pin = slider->getParameter()->getInputPin())
                if (modulator->readsEveryPass (pin))
                    everyPassSockets.emplace_back (pin, slotIndex);

        for (auto* pin : modulator->getTriggerPins())
            if (modulator->readsEveryPass (pin))
                everyPassSockets.emplace_back (pin, slotIndex);

        slot.endOutput = (int) outputs.size();
        slots.push_back (slot);
    }

    std::vector<int> sourceOutputs;

    for (auto* pin : inputSockets)
    {
        const Input input{pin, (int) sourceValues.size(), (int) sourceValues.size() + pin->getSources().size()};

        for (auto* source : pin->getSources())
        {
            const auto found = std::find_if (outputs.begin(), outputs.end(),
                                             [source] (const Output& output) { return output.pin == source; });
            hasUncomputedSource = hasUncomputedSource || found == outputs.end();
            sourceOutputs.push_back (found == outputs.end() ? -1 : (int) (found - outputs.begin()));
            sourceValues.push_back (nullptr);
        }

        const auto reader = std::find_if (everyPassSockets.begin(), everyPassSockets.end(),
                                          [pin] (const auto& entry) { return entry.first == pin; });

        if (reader == everyPassSockets.end())
        {
            runInputs.push_back (input);
        }
        else if (pin->getSources().isEmpty())
        {
            settlingSockets.push_back (pin);
            runInputs.push_back (input);
        }
        else
        {
            slots[reader->second].bound = true;
            everyPassInputs.push_back (input);
        }
    }

    // One run's values per slot and per computed output, the unscaled run of
    // each fixed output, one run to discard and one run's sums.
    const auto runLength = (size_t) maxRunLength;
    const auto numFixedRuns = (size_t) std::count_if (outputs.begin(), outputs.end(),
                                                  [] (const Output& output) { return output.fixedIndex >= 0; });
    valueStore.assign ((slots.size() + outputs.size() + numFixedRuns + 2) * runLength, 0.0f);
    float* next = valueStore.data();

    for (auto& slot : slots)
    {
        slot.values = next;
        next += runLength;

        if (slot.bound)
            boundSlots.push_back (&slot);
    }

    for (auto& output : outputs)
    {
        output.values = next;
        next += runLength;

        if (output.fixedIndex >= 0)
        {
            output.raw = next;
            next += runLength;
        }
    }

    discardedRun = next;
    next += runLength;
    sums = next;

    for (size_t i = 0; i < sourceValues.size(); ++i)
        if (sourceOutputs[i] >= 0)
            sourceValues[i] = outputs[(size_t) sourceOutputs[i]].values;

    contextRead.store (anyReadsContext, std::memory_order_relaxed);
}

//==============================================================================
void ModulationPass::runReordered (const ModulationContext* contexts, int count, bool muted) noexcept
{
    for (const auto& slot : slots)
        if (!slot.bound)
            runFreeSlot (slot, contexts, count);

    if (!boundSlots.empty())
        runBoundSlots (contexts, count, muted);

    for (const auto& input : runInputs)
        sumRun (input, count, muted);
}

bool ModulationPass::mustRunInPassOrder() const noexcept
{
    if (hasUncomputedSource)
        return true;

    for (auto* pin : settlingSockets)
        if (pin->getValue() != 0.0f || pin->previousValue != 0.0f)
            return true;

    return false;
}

void ModulationPass::runFreeSlot (const Slot& slot, const ModulationContext* contexts, int count) noexcept
{
    float* values = slot.values;

    if (slot.fixed)
    {
        float* runs[Modulator::maxFixedOutputs];
        std::fill (std::begin (runs), std::end (runs), discardedRun);

        for (int o = slot.firstOutput; o < slot.endOutput; ++o)
            runs[outputs[(size_t) o].fixedIndex] = outputs[(size_t) o].raw;

        slot.modulator->getNextOutputValues (contexts, count, values, runs);
        slot.component->setLastValue (values[count - 1]);

        for (int o = slot.firstOutput; o < slot.endOutput; ++o)
            outputs[(size_t) o].output->setModulatorValues (outputs[(size_t) o].raw, outputs[(size_t) o].values,
                                                            count);
        return;
    }

    slot.modulator->getNextValues (contexts, count, values);
    slot.component->setLastValue (values[count - 1]);

    for (int o = slot.firstOutput; o < slot.endOutput; ++o)
        outputs[(size_t) o].output->setModulatorValues (values, outputs[(size_t) o].values, count);

    // Its scale holds still all run long, so the last pass's value is this.
    showOutputs (slot, values[count - 1]);
}

void ModulationPass::showOutputs (const Slot& slot, float modulatorValue) const noexcept
{
    for (int o = slot.firstShown; o < slot.endShown; ++o)
        shownOutputs[(size_t) o]->setModulatorValue (modulatorValue);
}

void ModulationPass::runBoundSlots (const ModulationContext* contexts, int count, bool muted) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        for (const auto* slot : boundSlots)
        {
            const float value = slot->modulator->getNextValue (contexts + i);
            slot->component->setLastValue (value);

            for (int o = slot->firstOutput; o < slot->endOutput; ++o)
            {
                const auto& output = outputs[(size_t) o];
                output.values[i] = output.output->setModulatorValue (
                    output.fixedIndex >= 0 ? slot->modulator->getOutputValue (output.fixedIndex) : value);
            }

            // Only the last pass's value stays to be seen; its scale may move
            // from pass to pass here, so it is read within that pass.
            if (i == count - 1)
                showOutputs (*slot, value);
        }

        // What the bound slots read in the next pass.
        for (const auto& input : everyPassInputs)
        {
            const float sum = muted ? 0.0f : sumAt (input, i);
            input.pin->storeSums (&sum, 1);
        }
    }
}

float ModulationPass::sumAt (const Input& input, int pass) const noexcept
{
    float sum = 0.0f;

    for (int s = input.firstSource; s < input.endSource; ++s)
        sum += sourceValues[(size_t) s][pass];

    return sum;
}

void ModulationPass::sumRun (const Input& input, int count, bool muted) noexcept
{
    if (muted || input.firstSource == input.endSource)
    {
        std::fill (sums, sums + count, 0.0f);
    }
    else
    {
        // Source by source in list order, each pass starting from 0: the
        // additions of sumAt, pass for pass.
        float* const sum = sums;
        const float* first = sourceValues[(size_t) input.firstSource];

        for (int i = 0; i < count; ++i)
            sum[i] = 0.0f + first[i];

        for (int s = input.firstSource + 1; s < input.endSource; ++s)
        {
            const float* values = sourceValues[(size_t) s];

            for (int i = 0; i < count; ++i)
                sum[i] += values[i];
        }
    }

    input.pin->storeSums (sums, count);
}

void ModulationPass::runInPassOrder (const ModulationContext* contexts, int count, bool muted) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        // Every slot runs before any sum is formed, so a modulator that
        // modulates itself or an earlier slot sees the sums of the previous pass.
        for (const auto& slot : slots)
        {
            const float value = slot.modulator->getNextValue (contexts + i);
            slot.component->setLastValue (value);

            for (int o = slot.firstOutput; o < slot.endOutput; ++o)
            {
                const auto& output = outputs[(size_t) o];
                output.output->setModulatorValue (
                    output.fixedIndex >= 0 ? slot.modulator->getOutputValue (output.fixedIndex) : value);
            }

            showOutputs (slot, value);
        }

        for (const auto& input : everyPassInputs)
            input.pin->updateSum (muted);

        for (const auto& input : runInputs)
            input.pin->updateSum (muted);
    }
}

void ModulationPass::updateControlRates() noexcept
{
    for (const auto& slot : slots)
        slot.component->updateControlRate();
}
