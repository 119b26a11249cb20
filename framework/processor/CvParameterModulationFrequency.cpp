/*
 * Shows a rate either as a note division or in Hz, choosing afresh at each call from the sync
 * flag.
 */
#include "framework/processor/CvParameterModulationFrequency.h"

#include "framework/dsp/CvTempoSync.h"
#include "framework/processor/CvNumberText.h"

// The divisions object is held by plain pointer and not owned, so it must outlive this parameter's
// use of it.
CvParameterModulationFrequency::CvParameterModulationFrequency (const juce::String& id, float defaultNormalised,
                                                                Mapping toRealMapping, Mapping toNormalisedMapping,
                                                                const juce::String& unitWord, const juce::String& xml,
                                                                int syncEnabled, CvTempoSync* divisions)
    : CvParameter (id, defaultNormalised, std::move (toRealMapping), std::move (toNormalisedMapping), unitWord, xml),
      tempoSyncEnabled (syncEnabled),
      tempoSync (divisions)
{
}

juce::String CvParameterModulationFrequency::getText (float normalised, int) const
{
    // The position is cut to a whole index: 0.52 gives 10.4, so division 10, and the top of the
    // knob gives 20.
    if (tempoSyncEnabled.load (std::memory_order_relaxed) != 0 && tempoSync != nullptr)
        return tempoSync->getDivisionText (static_cast<int> (normalised * 20.0f));

    const double hz = mapToReal (normalised);
    // Slow rates keep more decimals: 0.25 Hz gets three, 2.5 Hz two and 25 Hz one.
    const int numDecimals = hz < 1.0 ? 3 : (hz < 10.0 ? 2 : 1);
    return CvNumberText::fixed (hz, numDecimals) + " Hz";
}
