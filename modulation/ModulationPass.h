#pragma once

#include "framework/processor/ModulationContext.h"
#include "gam/CommittedArray.h"
#include "modulation/Modulator.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

class ModulationComponent;
class ModulationOutput;
class PinComponent;

// The modulation pass as flat lists, rebuilt by the manager at the end of
// every structure change, and its runs on the audio thread.
//
// A run is a stretch of passes within one control-rate period. Each pass, in
// pass-by-pass order, runs every slot, then forms every input socket's sum;
// a modulator reading a socket every pass (AMP, a trigger, an output's
// scale) sees the sums of the pass before. A run keeps the result of that
// order and reorders the work:
// - a free slot, none of whose every-pass sockets has a cable, sees the same
//   values all run long, so it computes all its values in one loop and each
//   of its outputs scales them in another. A type with fixed outputs hands
//   over a run per output in the same way; free slots of a type that runs
//   side by side compute their runs together;
// - a fed slot, whose every-pass sockets have cables only from slots computed
//   before it (free slots and fed slots before it: no cable leads back), reads
//   sums that its sources' stored runs already give, one pass late. It runs
//   whole too, in stretches over which those sums hold still, the sockets
//   taking each stretch's sums before it. Fed slots of a type that runs side
//   by side, next to each other in that order and not feeding one another,
//   run their stretches together;
// - every other bound slot (a cable reaches such a socket, through a chain of
//   slots leading back to itself) runs pass by pass, and the sockets it reads
//   are summed after each pass;
// - every other input socket is read by nobody before the run ends (product
//   parameters and knobs wait for the control-rate tick), so its sums are
//   formed from the stored values afterwards.
// Every value and sum is the same float, added in the same order, as the
// pass-by-pass order gives. An output socket without a cable is read by
// nobody but the panel showing it, so a run sets it only from its last pass. The few states this cannot express (a source no
// slot computes, a socket cleared by the pass that still holds a value) run
// in that order outright.
class ModulationPass
{
public:
    // The longest run computed in one go; longer ones are split.
    static constexpr int maxRunLength = 128;
    // A fed slot's stretches shorter than this go pass by pass.
    static constexpr int shortStretch = 4;

    ModulationPass() = default;

    // Message thread, while the structure lock holds the audio thread off.
    // inputs: the input sockets to sum, in socket order; output sockets whose
    // feedsCables is set are the ones computed for every pass, the others
    // are only shown.
    void rebuild (const juce::OwnedArray<ModulationComponent>& slots, const juce::Array<PinComponent*>& inputs);

    // Audio thread: count passes (1..maxRunLength), contexts[i] for the i-th.
    void run (const ModulationContext* contexts, int count, bool muted) noexcept
    {
        jassert (count > 0 && count <= maxRunLength);

        // A single pass gains nothing from reordering.
        if (count == 1 || mustRunInPassOrder())
            runInPassOrder (contexts, count, muted);
        else
            runReordered (contexts, count, muted);
    }

    // Any thread: whether a modulator of the rack reads the context; products
    // skip filling it otherwise.
    bool readsContext() const noexcept { return contextRead.load (std::memory_order_relaxed); }

    // Audio thread: every slot's control-rate update, in slot order.
    void updateControlRates() noexcept;

private:
    std::atomic<bool> contextRead { false };

    struct Slot
    {
        ModulationComponent* component;
        Modulator* modulator;
        int firstOutput, endOutput;
        // Its outputs without a cable, in shownOutputs.
        int firstShown, endShown;
        bool bound;
        float* values;
        // The type fixes its outputs and gives each its own values.
        bool fixed;
        // Bound, but fed only from slots computed before it; its every-pass
        // sockets with cables are fedInputs[firstInput, endInput).
        bool fed = false;
        int firstInput = 0, endInput = 0;
        // Within a run: how many of the sums read[1..] its sockets have taken.
        int handedOver = 0;
        // A lone free slot: how many passes from the first its run and its
        // outputs' runs hold as a modulator that restsAtZero writes them.
        int zerosHeld = 0;
    };

    struct Output
    {
        ModulationOutput* output;
        PinComponent* pin;
        // The modulator's own value for this output, for types with fixed outputs; -1 otherwise.
        int fixedIndex;
        float* values;
        // For fixed outputs: the modulator's own values for it, before the scale.
        float* raw;
    };

    struct Input
    {
        PinComponent* pin;
        int firstSource, endSource;
        // For a fed slot's socket: what each pass of a run reads, the
        // socket's value before the run first, then every pass's sum.
        float* read = nullptr;
    };

    // Free slots of one type that runs side by side.
    struct SideBySideGroup
    {
        Modulator::SideBySideRun run;
        int firstMember, endMember;
    };

    // Fed slots that run their stretches together: fedSlots[first, end),
    // whose sockets are fedInputs[fedSlots[first]->firstInput,
    // fedSlots[end - 1]->endInput). A lone slot is a group of one, without a run.
    struct FedGroup
    {
        Modulator::SideBySideRun run;
        int first, end;
    };

    // The phases of rebuild, in this order; Wiring carries what one finds to
    // the next.
    struct Wiring;
    void clearLists();
    // Every slot with a modulator, the outputs it computes or only shows and
    // the sockets it reads every pass; returns whether any reads the context.
    bool collectSlots (const juce::OwnedArray<ModulationComponent>& slotList, Wiring&);
    // Which output computes each cable's source, and which list sums each socket.
    void mapSources (const juce::Array<PinComponent*>& inputSockets, Wiring&);
    // Which bound slots are fed, in an order that puts each after its sources.
    void orderFedSlots (Wiring&);
    // The runs of values in one store, and the lists of slots that point there.
    void allocateRuns (const Wiring&);
    void groupSideBySideSlots();
    void groupFedSlots (const Wiring&);

    bool mustRunInPassOrder() const noexcept;
    void runInPassOrder (const ModulationContext* contexts, int count, bool muted) noexcept;
    void runReordered (const ModulationContext* contexts, int count, bool muted) noexcept;
    void runFreeSlot (Slot& slot, const ModulationContext* contexts, int count) noexcept;
    void runSideBySide (const SideBySideGroup& group, const ModulationContext* contexts, int count) noexcept;
    void runFedGroup (const FedGroup& group, const ModulationContext* contexts, int count, bool muted) noexcept;
    // Fed slots fedSlots[firstSlot, endSlot) from pass start on, in stretches
    // over which their sums hold still, run computes each stretch for them
    // all (a single slot's run is nullptr). Returns the pass from which the
    // sums change too often for them to go on together, or count; a single
    // slot goes on pass by pass there.
    int runFedStretches (int firstSlot, int endSlot, Modulator::SideBySideRun sideBySideRun,
                         const ModulationContext* contexts, int start, int count) noexcept;
    // Passes [start, end) of those slots, pass after pass, each slot's
    // sockets handed what they read before it computes.
    void computeFedPasses (int firstSlot, int endSlot, const ModulationContext* contexts, int start, int end) noexcept;
    void computeFedStretch (int firstSlot, int endSlot, Modulator::SideBySideRun sideBySideRun,
                            const ModulationContext* contexts, int start, int end) noexcept;
    // A fed slot's sockets take the sums read[1, pass], as their passes left them.
    void handOverUpTo (Slot& slot, int pass) noexcept;
    void runBoundSlots (const ModulationContext* contexts, int count, bool muted) noexcept;
    // Passes [start, end) of a slot whose every-pass sockets hold still over
    // them: its values there, and its outputs'.
    void computeStretch (const Slot& slot, const ModulationContext* contexts, int start, int end) noexcept;
    // One pass of such a slot, as the bound slots compute it.
    void computePass (const Slot& slot, const ModulationContext* context, int pass) noexcept;
    void scaleOutputs (const Slot& slot, int start, int end) noexcept;
    // After a slot's run: its last value and the outputs only shown.
    void finishRun (const Slot& slot, int count) const noexcept;
    // The slot's outputs without a cable, from the modulator's value of one pass.
    void showOutputs (const Slot& slot, float modulatorValue) const noexcept;
    // One pass's sum of the input's sources, from their stored values.
    float sumAt (const Input& input, int pass) const noexcept;
    // Every pass's sum of the input's sources, into sum[0, count).
    void sumPasses (const Input& input, int count, bool muted, float* sum) const noexcept;
    void sumRun (const Input& input, int count, bool muted) noexcept;

    std::vector<Slot> slots;
    std::vector<Slot*> loneFreeSlots;
    std::vector<SideBySideGroup> sideBySideGroups;
    std::vector<Slot*> groupMembers;
    std::vector<Modulator*> groupModulators;
    std::vector<float*> groupValues;
    // In the order they run: each after the slots feeding it.
    std::vector<Slot*> fedSlots;
    std::vector<FedGroup> fedGroups;
    // For a fed group's stretch: its members' modulators and where their values go.
    std::vector<Modulator*> fedGroupModulators;
    std::vector<float*> fedStretchValues;
    std::vector<Slot*> boundSlots;
    std::vector<Output> outputs;
    std::vector<ModulationOutput*> shownOutputs;
    // Read every pass by a bound slot: summed after each pass.
    std::vector<Input> everyPassInputs;
    // Read every pass by a fed slot, grouped by slot.
    std::vector<Input> fedInputs;
    // Read by nobody within a run: summed at its end.
    std::vector<Input> runInputs;
    std::vector<const float*> sourceValues;
    // Sockets read every pass that nothing feeds but that may still hold a
    // value from before the last change; they hold still once cleared.
    std::vector<PinComponent*> settlingSockets;
    bool hasUncomputedSource = false;
    // Every run of values above; written on every run, so in memory of its own
    // that no fork leaves copy-on-write.
    gam::CommittedArray<float> valueStore;
    // Where a slot's fixed outputs without a column go.
    float* discardedRun = nullptr;
    float* sums = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ModulationPass)
};
