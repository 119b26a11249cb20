#include "modulation/ModulationPass.h"

#include "framework/processor/CvParameter.h"
#include "modulation/ModulationComponent.h"
#include "modulation/ModulationOutput.h"
#include "modulation/ModulationSlider.h"
#include "modulation/Modulator.h"
#include "modulation/PinComponent.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// What one rebuild learns about the rack, handed from each phase to the next.
struct ModulationPass::Wiring
{
    // The every-pass sockets of each slot, by slot index.
    std::vector<std::pair<const PinComponent*, size_t>> everyPassSockets;
    // Which slot computes each output.
    std::vector<size_t> outputSlots;
    // For each entry of sourceValues, the output that computes it; -1 where no slot does.
    std::vector<int> sourceOutputs;
    // The every-pass sockets with cables, each with the slot reading it.
    std::vector<std::pair<Input, size_t>> readInputs;
    // The fed slots, each after the slots feeding it.
    std::vector<size_t> fedOrder;
};

void ModulationPass::rebuild (const juce::OwnedArray<ModulationComponent>& slotList,
                              const juce::Array<PinComponent*>& inputSockets)
{
    clearLists();

    Wiring wiring;
    const bool anyReadsContext = collectSlots (slotList, wiring);
    mapSources (inputSockets, wiring);
    orderFedSlots (wiring);
    allocateRuns (wiring);
    groupSideBySideSlots();
    groupFedSlots (wiring);

    contextRead.store (anyReadsContext, std::memory_order_relaxed);
}

void ModulationPass::clearLists()
{
    slots.clear();
    loneFreeSlots.clear();
    sideBySideGroups.clear();
    groupMembers.clear();
    groupModulators.clear();
    groupValues.clear();
    fedSlots.clear();
    fedGroups.clear();
    fedGroupModulators.clear();
    fedStretchValues.clear();
    boundSlots.clear();
    outputs.clear();
    shownOutputs.clear();
    everyPassInputs.clear();
    fedInputs.clear();
    runInputs.clear();
    sourceValues.clear();
    settlingSockets.clear();
    hasUncomputedSource = false;
}

bool ModulationPass::collectSlots (const juce::OwnedArray<ModulationComponent>& slotList, Wiring& wiring)
{
    bool anyReadsContext = false;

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
        Slot slot { component, modulator, (int) outputs.size(), 0, (int) shownOutputs.size(), 0,
                    false,     nullptr,   fixedOutputs };

        for (int i = 0; i < component->getNumOutputs(); ++i)
        {
            auto* output = component->getOutput (i);

            if (auto* scalePin = output->getScalePin())
                wiring.everyPassSockets.emplace_back (scalePin, slotIndex);

            if (fixedOutputs ? i < numFixed : output->getPin()->feedsCables)
            {
                outputs.push_back ({ output, output->getPin(), fixedOutputs ? i : -1, nullptr, nullptr });
                wiring.outputSlots.push_back (slotIndex);
            }
            else if (! fixedOutputs)
            {
                shownOutputs.push_back (output);
            }
        }

        slot.endShown = (int) shownOutputs.size();

        for (auto* slider : modulator->getSliders())
            if (auto* pin = PinComponent::of (slider->getParameter()->getInputPin()))
                if (modulator->readsEveryPass (pin))
                    wiring.everyPassSockets.emplace_back (pin, slotIndex);

        for (auto* pin : modulator->getTriggerPins())
            if (modulator->readsEveryPass (pin))
                wiring.everyPassSockets.emplace_back (pin, slotIndex);

        slot.endOutput = (int) outputs.size();
        slots.push_back (slot);
    }

    return anyReadsContext;
}

void ModulationPass::mapSources (const juce::Array<PinComponent*>& inputSockets, Wiring& wiring)
{
    for (auto* pin : inputSockets)
    {
        const Input input { pin, (int) sourceValues.size(), (int) sourceValues.size() + pin->getSources().size() };

        for (auto* source : pin->getSources())
        {
            const auto found = std::find_if (outputs.begin(), outputs.end(),
                                             [source] (const Output& output) { return output.pin == source; });
            hasUncomputedSource = hasUncomputedSource || found == outputs.end();
            wiring.sourceOutputs.push_back (found == outputs.end() ? -1 : (int) (found - outputs.begin()));
            sourceValues.push_back (nullptr);
        }

        const auto reader = std::find_if (wiring.everyPassSockets.begin(), wiring.everyPassSockets.end(),
                                          [pin] (const auto& entry) { return entry.first == pin; });

        if (reader == wiring.everyPassSockets.end())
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
            wiring.readInputs.emplace_back (input, reader->second);
        }
    }
}

void ModulationPass::orderFedSlots (Wiring& wiring)
{
    // A bound slot is fed once every cable into its every-pass sockets comes
    // from a slot computed before it; what stays bound leads back to itself.
    auto computedBefore = [this] (size_t slotIndex) { return ! slots[slotIndex].bound || slots[slotIndex].fed; };
    auto fedFromComputed = [&] (size_t slotIndex)
    {
        for (const auto& [input, reader] : wiring.readInputs)
            if (reader == slotIndex)
                for (int s = input.firstSource; s < input.endSource; ++s)
                    if (wiring.sourceOutputs[(size_t) s] < 0
                        || ! computedBefore (wiring.outputSlots[(size_t) wiring.sourceOutputs[(size_t) s]]))
                        return false;

        return true;
    };

    for (bool more = true; more;)
    {
        more = false;

        for (size_t i = 0; i < slots.size(); ++i)
        {
            if (slots[i].bound && ! slots[i].fed && fedFromComputed (i))
            {
                slots[i].fed = true;
                wiring.fedOrder.push_back (i);
                more = true;
            }
        }
    }

    for (const auto& [input, reader] : wiring.readInputs)
        if (! slots[reader].fed)
            everyPassInputs.push_back (input);

    for (const auto slotIndex : wiring.fedOrder)
    {
        auto& slot = slots[slotIndex];
        slot.firstInput = (int) fedInputs.size();

        for (const auto& [input, reader] : wiring.readInputs)
            if (reader == slotIndex)
                fedInputs.push_back (input);

        slot.endInput = (int) fedInputs.size();
    }
}

void ModulationPass::allocateRuns (const Wiring& wiring)
{
    // One run's values per slot and per computed output, the unscaled run of
    // each fixed output, one run to discard, one run's sums and what each
    // pass of a run reads at each fed socket.
    const auto runLength = (size_t) maxRunLength;
    const auto numFixedRuns = (size_t) std::count_if (outputs.begin(), outputs.end(),
                                                      [] (const Output& output) { return output.fixedIndex >= 0; });
    valueStore.assign (
        (slots.size() + outputs.size() + numFixedRuns + 2) * runLength + fedInputs.size() * (runLength + 1), 0.0f);
    float* next = valueStore.data();

    for (auto& slot : slots)
    {
        slot.values = next;
        next += runLength;

        if (slot.bound && ! slot.fed)
            boundSlots.push_back (&slot);
    }

    for (const auto slotIndex : wiring.fedOrder)
        fedSlots.push_back (&slots[slotIndex]);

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
    next += runLength;

    for (auto& input : fedInputs)
    {
        input.read = next;
        next += runLength + 1;
    }

    for (size_t i = 0; i < sourceValues.size(); ++i)
        if (wiring.sourceOutputs[i] >= 0)
            sourceValues[i] = outputs[(size_t) wiring.sourceOutputs[i]].values;
}

void ModulationPass::groupSideBySideSlots()
{
    // Free slots of a type that runs side by side: one group per type that
    // two or more of them share.
    auto sideBySideRunOf = [] (const Slot& slot)
    { return slot.bound || slot.fixed ? nullptr : slot.modulator->getSideBySideRun(); };

    for (auto& slot : slots)
    {
        if (slot.bound)
            continue;

        const auto run = sideBySideRunOf (slot);
        const auto sharing = std::count_if (slots.begin(), slots.end(),
                                            [&] (const Slot& other) { return sideBySideRunOf (other) == run; });

        if (run == nullptr || sharing < 2)
            loneFreeSlots.push_back (&slot);
        else if (std::none_of (sideBySideGroups.begin(), sideBySideGroups.end(),
                               [run] (const SideBySideGroup& group) { return group.run == run; }))
            sideBySideGroups.push_back ({ run, 0, 0 });
    }

    for (auto& group : sideBySideGroups)
    {
        group.firstMember = (int) groupMembers.size();

        for (auto& slot : slots)
        {
            if (sideBySideRunOf (slot) == group.run)
            {
                groupMembers.push_back (&slot);
                groupModulators.push_back (slot.modulator);
                groupValues.push_back (slot.values);
            }
        }

        group.endMember = (int) groupMembers.size();
    }
}

void ModulationPass::groupFedSlots (const Wiring& wiring)
{
    auto sideBySideRunOf = [] (const Slot& slot) { return slot.fixed ? nullptr : slot.modulator->getSideBySideRun(); };

    // Whether a cable from one slot reaches another's every-pass sockets.
    auto feeds = [&] (const Slot& from, const Slot& to)
    {
        for (int i = to.firstInput; i < to.endInput; ++i)
        {
            const auto& input = fedInputs[(size_t) i];

            for (int s = input.firstSource; s < input.endSource; ++s)
            {
                const int output = wiring.sourceOutputs[(size_t) s];

                if (output >= 0 && &slots[wiring.outputSlots[(size_t) output]] == &from)
                    return true;
            }
        }

        return false;
    };

    for (int i = 0; i < (int) fedSlots.size(); ++i)
    {
        const auto& slot = *fedSlots[(size_t) i];
        const auto run = sideBySideRunOf (slot);
        bool joins = run != nullptr && ! fedGroups.empty();

        if (joins)
        {
            const auto& group = fedGroups.back();
            joins = sideBySideRunOf (*fedSlots[(size_t) group.first]) == run;

            for (int m = group.first; joins && m < group.end; ++m)
                joins = ! feeds (*fedSlots[(size_t) m], slot);
        }

        if (joins)
            ++fedGroups.back().end;
        else
            fedGroups.push_back ({ run, i, i + 1 });
    }

    for (auto& group : fedGroups)
        if (group.end - group.first < 2)
            group.run = nullptr;

    for (const auto* slot : fedSlots)
        fedGroupModulators.push_back (slot->modulator);

    fedStretchValues.resize (fedSlots.size(), nullptr);
}

//==============================================================================
namespace
{
    // The bits in which a socket's pass i reads otherwise than pass i - 1:
    // none when it reads the same float, bit for bit.
    uint32_t changedBits (const float* read, int i) noexcept
    {
        uint32_t x, y;
        std::memcpy (&x, read + i, sizeof (x));
        std::memcpy (&y, read + i - 1, sizeof (y));
        return x ^ y;
    }

    // The first pass in [from, to) whose socket reads otherwise than the pass
    // before; to if none. Sums mostly hold still for long, so the search
    // looks at eight passes at a time, without a branch within them.
    int firstChange (const float* read, int from, int to) noexcept
    {
        constexpr int chunk = 8;
        int i = from;

        for (; i + chunk <= to; i += chunk)
        {
            uint32_t differs = 0;

            for (int j = i; j < i + chunk; ++j)
                differs |= changedBits (read, j);

            if (differs != 0)
                break;
        }

        for (; i < to; ++i)
            if (changedBits (read, i) != 0)
                return i;

        return to;
    }
} // namespace

void ModulationPass::runReordered (const ModulationContext* contexts, int count, bool muted) noexcept
{
    for (auto* slot : loneFreeSlots)
        runFreeSlot (*slot, contexts, count);

    for (const auto& group : sideBySideGroups)
        runSideBySide (group, contexts, count);

    for (const auto& group : fedGroups)
        runFedGroup (group, contexts, count, muted);

    if (! boundSlots.empty())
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

void ModulationPass::runFreeSlot (Slot& slot, const ModulationContext* contexts, int count) noexcept
{
    // Without a cable from it, nothing reads a run but its last value.
    if (slot.firstOutput == slot.endOutput && ! slot.fixed)
    {
        slot.modulator->getLastOfNextValues (contexts, count, slot.values);
    }
    else if (slot.modulator->restsAtZero())
    {
        // A modulator at rest writes zeros, and only this slot writes its
        // runs: those written already stand. Each output's socket still
        // takes its last value, the scale's sign included, as scaling gives it.
        if (count > slot.zerosHeld)
        {
            computeStretch (slot, contexts, 0, count);
            slot.zerosHeld = count;
        }
        else
        {
            for (int o = slot.firstOutput; o < slot.endOutput; ++o)
                outputs[(size_t) o].output->setModulatorValue (0.0f);
        }
    }
    else
    {
        slot.zerosHeld = 0;
        computeStretch (slot, contexts, 0, count);
    }

    finishRun (slot, count);
}

void ModulationPass::runSideBySide (const SideBySideGroup& group, const ModulationContext* contexts, int count) noexcept
{
    const auto first = (size_t) group.firstMember;
    group.run (groupModulators.data() + first, group.endMember - group.firstMember, contexts, count,
               groupValues.data() + first);

    for (auto m = first; m < (size_t) group.endMember; ++m)
    {
        scaleOutputs (*groupMembers[m], 0, count);
        finishRun (*groupMembers[m], count);
    }
}

// Called on every pass a fed slot computes alone.
forcedinline void ModulationPass::handOverUpTo (Slot& slot, int pass) noexcept
{
    if (pass <= slot.handedOver)
        return;

    for (int i = slot.firstInput; i < slot.endInput; ++i)
    {
        const auto& input = fedInputs[(size_t) i];
        input.pin->storeSums (input.read + slot.handedOver + 1, pass - slot.handedOver);
    }

    slot.handedOver = pass;
}

void ModulationPass::runFedGroup (const FedGroup& group, const ModulationContext* contexts, int count,
                                  bool muted) noexcept
{
    const auto first = fedInputs.begin() + fedSlots[(size_t) group.first]->firstInput;
    const auto end = fedInputs.begin() + fedSlots[(size_t) group.end - 1]->endInput;

    // Pass i reads read[i]: what the socket holds before the run, then each
    // pass's sum, one pass late.
    for (auto input = first; input != end; ++input)
    {
        input->read[0] = input->pin->getValue();
        sumPasses (*input, count, muted, input->read + 1);
    }

    for (int m = group.first; m < group.end; ++m)
        fedSlots[(size_t) m]->handedOver = 0;

    // Where the group's sums change too often to run together, each member
    // goes on alone, in its own stretches.
    if (const int apart = runFedStretches (group.first, group.end, group.run, contexts, 0, count); apart < count)
        for (int m = group.first; m < group.end; ++m)
            runFedStretches (m, m + 1, nullptr, contexts, apart, count);

    // Shown outputs scale the last pass's value as its scale read then.
    for (int m = group.first; m < group.end; ++m)
    {
        auto& slot = *fedSlots[(size_t) m];
        finishRun (slot, count);
        handOverUpTo (slot, count);
    }
}

int ModulationPass::runFedStretches (int firstSlot, int endSlot, Modulator::SideBySideRun sideBySideRun,
                                     const ModulationContext* contexts, int start, int count) noexcept
{
    const auto first = fedInputs.begin() + fedSlots[(size_t) firstSlot]->firstInput;
    const auto end = fedInputs.begin() + fedSlots[(size_t) endSlot - 1]->endInput;
    bool denseChecked = false;

    while (start < count)
    {
        // The stretch ends where some socket's sum first changes.
        int stop = count;

        for (auto input = first; input != end; ++input)
            stop = firstChange (input->read, start + 1, stop);

        if (stop - start < shortStretch)
        {
            // Passes one by one, as the bound slots run, where a stretch
            // would gain nothing; sums that change on most passes of the rest
            // of the run leave no stretch worth its search there.
            if (! denseChecked)
            {
                denseChecked = true;
                int numChanges = 0;

                for (int i = start + 1; i < count; ++i)
                {
                    uint32_t differs = 0;

                    for (auto input = first; input != end; ++input)
                        differs |= changedBits (input->read, i);

                    numChanges += differs != 0 ? 1 : 0;
                }

                if (numChanges * shortStretch >= count - start)
                {
                    if (endSlot - firstSlot > 1)
                        return start;

                    stop = count;
                }
            }

            computeFedPasses (firstSlot, endSlot, contexts, start, stop);
        }
        else
        {
            computeFedStretch (firstSlot, endSlot, sideBySideRun, contexts, start, stop);
        }

        start = stop;
    }

    return count;
}

void ModulationPass::computeFedPasses (int firstSlot, int endSlot, const ModulationContext* contexts, int start,
                                       int end) noexcept
{
    for (int i = start; i < end; ++i)
    {
        for (int m = firstSlot; m < endSlot; ++m)
        {
            auto& slot = *fedSlots[(size_t) m];
            handOverUpTo (slot, i);
            computePass (slot, contexts + i, i);
        }
    }
}

void ModulationPass::computeFedStretch (int firstSlot, int endSlot, Modulator::SideBySideRun sideBySideRun,
                                        const ModulationContext* contexts, int start, int end) noexcept
{
    // The sockets hold what the stretch reads while it runs. What they have
    // not taken yet lies within the stretch, where every sum is the same, so
    // taking the last is taking them all: no modulation ends among them.
    for (int m = firstSlot; m < endSlot; ++m)
    {
        auto& slot = *fedSlots[(size_t) m];
        jassert (slot.handedOver >= start - 1);

        if (slot.handedOver < end - 1)
        {
            slot.handedOver = end - 2;
            handOverUpTo (slot, end - 1);
        }
    }

    if (sideBySideRun == nullptr)
    {
        computeStretch (*fedSlots[(size_t) firstSlot], contexts, start, end);
        return;
    }

    for (int m = firstSlot; m < endSlot; ++m)
        fedStretchValues[(size_t) m] = fedSlots[(size_t) m]->values + start;

    sideBySideRun (fedGroupModulators.data() + firstSlot, endSlot - firstSlot, contexts + start, end - start,
                   fedStretchValues.data() + firstSlot);

    for (int m = firstSlot; m < endSlot; ++m)
        scaleOutputs (*fedSlots[(size_t) m], start, end);
}

void ModulationPass::computeStretch (const Slot& slot, const ModulationContext* contexts, int start, int end) noexcept
{
    if (slot.fixed)
    {
        float* runs[Modulator::maxFixedOutputs];
        std::fill (std::begin (runs), std::end (runs), discardedRun + start);

        for (int o = slot.firstOutput; o < slot.endOutput; ++o)
            runs[outputs[(size_t) o].fixedIndex] = outputs[(size_t) o].raw + start;

        slot.modulator->getNextOutputValues (contexts + start, end - start, slot.values + start, runs);
    }
    else
    {
        slot.modulator->getNextValues (contexts + start, end - start, slot.values + start);
    }

    scaleOutputs (slot, start, end);
}

void ModulationPass::computePass (const Slot& slot, const ModulationContext* context, int pass) noexcept
{
    const float value = slot.modulator->getNextValue (context);
    slot.values[pass] = value;

    for (int o = slot.firstOutput; o < slot.endOutput; ++o)
    {
        const auto& output = outputs[(size_t) o];
        output.values[pass] = output.output->setModulatorValue (
            output.fixedIndex >= 0 ? slot.modulator->getOutputValue (output.fixedIndex) : value);
    }
}

void ModulationPass::scaleOutputs (const Slot& slot, int start, int end) noexcept
{
    for (int o = slot.firstOutput; o < slot.endOutput; ++o)
    {
        const auto& output = outputs[(size_t) o];
        const float* modulatorValues = output.fixedIndex >= 0 ? output.raw : slot.values;
        output.output->setModulatorValues (modulatorValues + start, output.values + start, end - start);
    }
}

void ModulationPass::finishRun (const Slot& slot, int count) const noexcept
{
    const float last = slot.values[count - 1];
    slot.component->setLastValue (last);

    // Its scale holds still over the last stretch, so the last pass's value is this.
    showOutputs (slot, last);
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

void ModulationPass::sumPasses (const Input& input, int count, bool muted, float* sum) const noexcept
{
    if (muted || input.firstSource == input.endSource)
    {
        std::fill (sum, sum + count, 0.0f);
        return;
    }

    // Source by source in list order, each pass starting from 0: the
    // additions of sumAt, pass for pass.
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

void ModulationPass::sumRun (const Input& input, int count, bool muted) noexcept
{
    // Most sockets have no cable: every sum is 0, with nothing to add or compare.
    if (muted || input.firstSource == input.endSource)
    {
        input.pin->storeZeros();
        return;
    }

    // One cable, as most have: the sums are its values plus 0. Where none
    // of them is 0, or all are (an output at rest), the socket's last is all
    // that the socket takes from them, so they need not be written out.
    if (input.endSource - input.firstSource == 1)
    {
        const float* values = sourceValues[(size_t) input.firstSource];
        int zeros = 0;

        for (int i = 0; i < count; ++i)
            zeros += values[i] == 0.0f ? 1 : 0;

        if (zeros == 0)
        {
            input.pin->storeNonZeroSums (0.0f + values[count - 1]);
            return;
        }

        if (zeros == count)
        {
            input.pin->storeZeros();
            return;
        }
    }

    sumPasses (input, count, muted, sums);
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

        for (const auto& input : fedInputs)
            input.pin->updateSum (muted);

        for (const auto& input : runInputs)
            input.pin->updateSum (muted);
    }
}

void ModulationPass::updateControlRates() noexcept
{
    // Straight to the modulator the slot was built with, as the slot would
    // pass it on.
    for (const auto& slot : slots)
        slot.modulator->updateControlRate();
}
