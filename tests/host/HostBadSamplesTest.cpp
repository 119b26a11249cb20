// Samples that are not numbers, or infinite, in the main input or in
// Kestrum's sidechain must not break an instance: within a second of the
// last one the output is finite again and the clean signal that follows
// sounds at the level it has in an instance that never heard a bad sample.
// Each product in the set-ups whose state could hold a bad value for good:
// its filters, lines and feedback loop, its level followers and smoothers,
// its colour stages and spectral analysis, and a modulation rack that
// follows the input.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
    // Every length in seconds below is turned into samples with this rate, and the plug-ins are
    // prepared at the same rate, so the two must not drift apart.
    constexpr double sampleRate = 48000.0;
    constexpr double leadSeconds = 0.25; // clean signal before the bad samples
    // Must be no shorter than the longest span in badInputs. The signal's length is worked out
    // from it, and a longer span would push the measured window past the end of the buffer.
    constexpr double longestBadSeconds = 0.5;
    constexpr double recoverySeconds = 1.0;
    // At 48 kHz this is 24000 samples, or 500 whole cycles of the 1 kHz sine, so the RMS level of
    // a steady tone does not depend on where in a cycle the window starts.
    constexpr double measuredSeconds = 0.5; // the level compared, right after the recovery
    constexpr double levelToleranceDb = 0.5;

    // NaN stays NaN through ordinary arithmetic and compares false with everything, so a recursive
    // filter or a smoother that has taken one in does not decay back to a number by itself.
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // What the host sends: one value, on one sample or every so many samples
    // over a span.
    struct BadInput
    {
        const char* name;
        float value;
        double seconds; // 0: a single sample
        // The step from one bad sample to the next within the span. It must be at least 1, because
        // spoil() advances by it and would otherwise never reach the end.
        int every = 1;
    };

    // clang-format off
    const BadInput badInputs[] {
        { "one NaN",                          notANumber, 0.0 },
        { "NaN on every 97th sample, 0.5 s",  notANumber, 0.5, 97 },
        { "NaN on every sample, 0.5 s",       notANumber, 0.5 },
        { "one +inf",                         infinity,   0.0 },
        { "one -inf",                         -infinity,  0.0 },
        { "+inf on every 97th sample, 0.5 s", infinity,   0.5, 97 },
        { "+inf on every sample, 0.5 s",      infinity,   0.5 },
        { "-inf on every sample, 0.5 s",      -infinity,  0.5 },
    };
    // clang-format on

    enum class Rack
    {
        none,
        inputFollower,     // cabled to Out Gain
        sidechainFollower, // the same, its Sidechain button on (Kestrum)
    };

    struct BadSamplesCase
    {
        // Joined to the product's label to make the test's name, so it may hold only letters and
        // digits and must be unique within one product. "Defaults" can appear twice because the
        // labels differ.
        const char* name;
        // An index into getHostTestProducts().
        int product;
        // Looked up by name and set in the order listed, so if a name came twice the later value
        // would be the one left standing.
        std::vector<std::pair<const char*, double>> hostParameters = {}; // normalised values
        std::vector<std::pair<const char*, double>> stateValues = {};    // product state keys no host sees
        Rack rack = Rack::none;
        bool badOnSidechain = false; // the main input stays clean
    };

    // GoogleTest prints a parameter with this operator when a test fails, and the messages below
    // stream the case the same way.
    std::ostream& operator<< (std::ostream& stream, const BadSamplesCase& c)
    {
        return stream << getHostTestProducts()[(size_t) c.product].label << " " << c.name;
    }

    juce::AudioBuffer<float> makeCleanSine (int numSamples)
    {
        juce::AudioBuffer<float> sine (2, numSamples);

        // One cycle takes 48 samples, so sample 12 is the first peak, at 0.25 or about -12 dB.
        // That is well above the -30 dB threshold of the compressing cases. Both channels carry
        // the same signal.
        for (int i = 0; i < numSamples; ++i)
            for (int channel = 0; channel < 2; ++channel)
                sine.setSample (
                    channel, i,
                    (float) (0.25 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate)));

        return sine;
    }

    // The bad samples replace the clean ones on both channels; returns the
    // sample after the last one.
    int spoil (juce::AudioBuffer<float>& signal, const BadInput& bad, int start)
    {
        // A span of 0.5 s gives 24000 samples. Zero seconds would give an empty span, so it stands
        // for exactly one sample.
        const auto length = bad.seconds > 0.0 ? (int) (bad.seconds * sampleRate) : 1;

        for (int i = start; i < start + length; i += bad.every)
            for (int channel = 0; channel < signal.getNumChannels(); ++channel)
                signal.setSample (channel, i, bad.value);

        // This is the end of the span, which with a step can lie a little after the last bad
        // sample. From 12000 with a step of 97, the last one written is 35959 and the result is
        // 36000. The recovery time is counted from here.
        return start + length;
    }

    // Returns nothing because ASSERT_TRUE needs a void function. A failed assertion marks the test
    // as failed but leaves only this function; loadWithSettings() carries on after it.
    void applyRack (CvHostedPlugin& plugin, Rack rack)
    {
        if (rack == Rack::none)
            return;

        CvHostTestRackWriter writer;
        auto& follower = writer.addSlot ("inputFollower");
        CvHostTestRackWriter::setKnob (follower, "AMP", 0.625); // +0.25
        CvHostTestRackWriter::setKnob (follower, "SMOOTH", 0.05);
        CvHostTestRackWriter::setButton (follower, "Sidechain", rack == Rack::sidechainFollower);
        // The follower is the only slot added, hence slot 0.
        writer.connect (0, "OutGain");
        ASSERT_TRUE (applyHostTestRack (plugin, *writer.rack));
    }

    // Gives a fresh instance on each call, or null after any failure it detects itself. The
    // callers assert on the result, so a case that could not be set up is never rendered. The
    // order is state, then rack, then host parameters, so nothing applied here can overwrite the
    // parameters the case asks for.
    std::unique_ptr<CvHostedPlugin> loadWithSettings (const BadSamplesCase& c)
    {
        auto plugin = loadPreparedHostTestProduct (getHostTestProducts()[(size_t) c.product], sampleRate, 512);

        if (plugin == nullptr)
            return {};

        if (! c.stateValues.empty())
        {
            // The plug-in's present state is taken and only the listed attributes are changed, so
            // everything else keeps the value it was loaded with.
            auto state = plugin->getProductStateXml();

            if (state == nullptr)
            {
                ADD_FAILURE() << c << ": no product state";
                return {};
            }

            for (const auto& [key, value] : c.stateValues)
                state->setAttribute (key, value);

            if (! plugin->setStateXml (*state))
            {
                ADD_FAILURE() << c << ": the state was refused";
                return {};
            }

            // Lets work that the new state posted to the message thread run before the rack and
            // the parameters are applied.
            CvHostedPlugin::pumpMessages (20);
        }

        applyRack (*plugin, c.rack);

        for (const auto& [name, value] : c.hostParameters)
        {
            const auto index = plugin->findParameter (name);

            // The index is tested first, so setParameter() is not called with the negative index
            // of a name that was not found.
            if (index < 0 || ! plugin->setParameter (index, (float) value))
            {
                ADD_FAILURE() << c << ": no host parameter \"" << name << "\"";
                return {};
            }
        }

        return plugin;
    }

    double toDb (double gain)
    {
        return 19.9315685693 * std::log10 (gain);
    }

    class HostBadSamples : public testing::TestWithParam<BadSamplesCase>
    {
    };
}

TEST_P (HostBadSamples, OutputRecoversOnceTheInputIsFiniteAgain)
{
    const auto& c = GetParam();
    const auto lead = (int) (leadSeconds * sampleRate);
    const auto recovery = (int) (recoverySeconds * sampleRate);
    const auto measured = (int) (measuredSeconds * sampleRate);
    // Long enough for the longest span: 12000 + 24000 + 48000 + 24000 = 108000 samples. There the
    // measured window starts at 84000 and ends exactly with the buffer. After a single bad sample
    // it starts at 60001, and the rest of the signal is still checked for bad values.
    const auto numSamples = lead + (int) (longestBadSeconds * sampleRate) + recovery + measured;
    const auto clean = makeCleanSine (numSamples);

    auto untouched = loadWithSettings (c);
    ASSERT_NE (untouched, nullptr);
    // One render of the clean signal serves all the bad inputs. It is checked first, since a
    // reference that held bad samples itself would make every comparison below meaningless.
    const auto reference = untouched->render (clean, &clean);
    ASSERT_EQ (CvSignalChecks::findBadSamples (reference), "") << c << " with the clean signal only";

    for (const auto& bad : badInputs)
    {
        auto spoilt = clean;
        const auto recovered = spoil (spoilt, bad, lead) + recovery;

        // A new instance for each bad input, so damage left by one cannot hide or cause a failure
        // in the next.
        auto plugin = loadWithSettings (c);
        ASSERT_NE (plugin, nullptr);
        // The path that is not under test gets the clean signal, as it did in the reference, so
        // the bad samples are the only difference between the two renders.
        auto output = plugin->render (c.badOnSidechain ? clean : spoilt, c.badOnSidechain ? &spoilt : &clean);

        // A view into output, not a copy: it uses output's own channel pointers, which is why
        // output is not const and must outlive it.
        const juce::AudioBuffer<float> afterRecovery (output.getArrayOfWritePointers(), output.getNumChannels(),
                                                      recovered, numSamples - recovered);
        EXPECT_EQ (CvSignalChecks::findBadSamples (afterRecovery), "")
            << c << ", " << bad.name << (c.badOnSidechain ? " in the sidechain" : " in the input")
            << ": not finite a second after the last bad sample";

        for (int channel = 0; channel < output.getNumChannels(); ++channel)
        {
            // Both levels come from the same stretch of time, so anything that changes slowly in
            // the processing is compared at the same moment. RMS levels are compared instead of
            // single samples, so a small shift in phase does not count as a failure.
            const auto levelDb = toDb (output.getRMSLevel (channel, recovered, measured));
            const auto referenceDb = toDb (reference.getRMSLevel (channel, recovered, measured));
            EXPECT_NEAR (levelDb, referenceDb, levelToleranceDb)
                << c << ", " << bad.name << (c.badOnSidechain ? " in the sidechain" : " in the input") << ": channel "
                << channel << " a second after the last bad sample";
        }
    }
}

namespace
{
    // Normalised values of the host parameters used below.
    constexpr double colourModeOf (int item)
    {
        // Seven items, 0 to 6, spread evenly over 0 to 1: item 0 gives 0, item 3 gives 0.5 and
        // item 6 gives 1.
        return item / 6.0;
    }
    // 50 / 80 = 0.625.
    const double thresholdMinus30Db = (-30.0 + 80.0) / 80.0;
    // About 0.417. Like the value above it is computed at start-up, in the order of the file, so
    // both must stay above the list that uses them.
    const double ratio4 = std::pow (3.0 / 99.0, 0.25);

    const std::vector<std::pair<const char*, double>> compressing { { "Threshold", thresholdMinus30Db },
                                                                    { "Ratio", ratio4 } };

    template <typename... Extra>
    std::vector<std::pair<const char*, double>> compressingWith (Extra... extra)
    {
        // Works on a copy, so the shared list stays as it is for the other cases. The extra pairs
        // are appended in the order given and are therefore set after the threshold and the ratio.
        auto parameters = compressing;
        (parameters.emplace_back (extra), ...);
        return parameters;
    }

    // Positions in the list that getHostTestProducts() returns; they must follow its order, or the
    // cases would run on the wrong product.
    constexpr int kestrum = 0;
    constexpr int pendrel = 1;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Settings, HostBadSamples, testing::Values (
    BadSamplesCase { "Defaults", kestrum },
    BadSamplesCase { "Peak", kestrum, { { "Peak", 1.0 } } },
    BadSamplesCase { "Compressing", kestrum, compressing },
    BadSamplesCase { "PeakCompressing", kestrum, compressingWith (std::pair { "Peak", 1.0 }) },
    BadSamplesCase { "ContrastAtFull", kestrum, { { "Color", 1.0 }, { "Color Mode", colourModeOf (0) } } },
    BadSamplesCase { "SaturationAtFull", kestrum, { { "Color", 1.0 }, { "Color Mode", colourModeOf (1) } } },
    BadSamplesCase { "LowPassAtFull", kestrum, { { "Color", 1.0 }, { "Color Mode", colourModeOf (2) } } },
    BadSamplesCase { "HighPassAtFull", kestrum, { { "Color", 1.0 }, { "Color Mode", colourModeOf (3) } } },
    BadSamplesCase { "AutoLowPassAtFull", kestrum,
                     compressingWith (std::pair { "Color", 1.0 }, std::pair { "Color Mode", colourModeOf (4) }) },
    BadSamplesCase { "AutoHighPassAtFull", kestrum,
                     compressingWith (std::pair { "Color", 1.0 }, std::pair { "Color Mode", colourModeOf (5) }) },
    BadSamplesCase { "BitcrushAtFull", kestrum, { { "Color", 1.0 }, { "Color Mode", colourModeOf (6) } } },
    BadSamplesCase { "CompressingThroughSidechainHighPass", kestrum, compressingWith (std::pair { "Filter", 0.75 }) },
    BadSamplesCase { "CompressingOnNoisiness", kestrum, compressingWith (std::pair { "Analysis Mode", 0.8 }) },
    BadSamplesCase { "LongestLookahead", kestrum, compressing, { { "Lookahead", 1.0 } } },
    BadSamplesCase { "AuditionThroughSidechainLowPass", kestrum, { { "Filter", 0.25 } }, { { "Audition", 1.0 } } },
    BadSamplesCase { "DetectorOnSidechain", kestrum, compressing, { { "Sidechain", 1.0 } }, Rack::none, true },
    BadSamplesCase { "InputFollower", kestrum, {}, {}, Rack::inputFollower },
    BadSamplesCase { "SidechainFollower", kestrum, {}, {}, Rack::sidechainFollower, true },
    BadSamplesCase { "Defaults", pendrel },
    BadSamplesCase { "DryOnlyNoFeedback", pendrel, { { "Dry/Wet", 0.0 }, { "Feedback", 0.0 } } },
    BadSamplesCase { "FeedbackHigh", pendrel, { { "Feedback", 0.9 }, { "Delay Time", 0.3 } } },
    BadSamplesCase { "SpreadOffset", pendrel, { { "Spread Mode", 0.5 }, { "Delay R Time", 0.3 }, { "Feedback", 0.5 } } },
    BadSamplesCase { "SpreadIndependent", pendrel, { { "Spread Mode", 1.0 }, { "Delay R Time", 0.3 }, { "Feedback", 0.5 } } },
    BadSamplesCase { "ResonantHighPass", pendrel, { { "Filter Mode", 0.5 }, { "Filter", 0.3 }, { "Resonance", 1.0 }, { "Feedback", 0.5 } } },
    BadSamplesCase { "InputFollower", pendrel, {}, {}, Rack::inputFollower }),
    [] (const testing::TestParamInfo<BadSamplesCase>& paramInfo)
    { return std::string (getHostTestProducts()[(size_t) paramInfo.param.product].label) + paramInfo.param.name; });
// clang-format on
