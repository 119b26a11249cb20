// The follower and step-sequencer modulators through the built bundles: a
// rack holding them comes back unchanged in both products; a step sequencer
// synced at 120 bpm and cabled to "Out Gain" plays its steps; an input
// follower cabled to "Out Gain" follows the level of the input, or of the
// sidechain when its Sidechain button is on, and its SMOOTH is seconds at
// every host rate in both products.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"

#include <cmath>
#include <vector>

namespace
{
    const CvHostTestProduct& kestrum()
    {
        return getHostTestProducts()[0];
    }

    double toDb (double gain)
    {
        return 19.9315685693 * std::log10 (gain);
    }

    // Out Gain's curve: 2x up to the middle, then 7 (2x - 1)^2 + 1.
    double outGainOf (double normalised)
    {
        normalised = juce::jlimit (0.0, 1.0, normalised);
        return normalised <= 0.5 ? 2.0 * normalised : 7.0 * std::pow (2.0 * normalised - 1.0, 2.0) + 1.0;
    }

    using RackWriter = CvHostTestRackWriter;

    juce::AudioBuffer<float> sineWithLevels (const std::vector<double>& amplitudes, double secondsEach,
                                             double sampleRate)
    {
        const auto samplesEach = (int) (secondsEach * sampleRate);
        juce::AudioBuffer<float> signal (2, samplesEach * (int) amplitudes.size());

        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const auto amplitude = amplitudes[(size_t) (i / samplesEach)];
            const auto x =
                (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate));

            for (int channel = 0; channel < 2; ++channel)
                signal.setSample (channel, i, x);
        }

        return signal;
    }

    class ModulatorTypesHostState : public testing::TestWithParam<int>
    {
    };

    // Names a product-indexed instantiation after the product.
    std::string productName (const testing::TestParamInfo<int>& info)
    {
        return getHostTestProducts()[(size_t) info.param].label;
    }
}

TEST_P (ModulatorTypesHostState, RackOfFollowersAndStepsSurvivesSetAndGet)
{
    const bool isKestrum = GetParam() == 0;
    const auto& product = getHostTestProducts()[(size_t) GetParam()];

    RackWriter writer;
    auto& follower = writer.addSlot ("inputFollower");
    RackWriter::setKnob (follower, "AMP", 0.7);
    RackWriter::setKnob (follower, "SMOOTH", 0.35);
    RackWriter::setButton (follower, "Sidechain", isKestrum);

    auto& step = writer.addSlot ("step");
    RackWriter::setKnob (step, "LENGTH", 0.4);
    RackWriter::setKnob (step, "START", 0.2);
    RackWriter::setKnob (step, "SLEW", 0.05);
    RackWriter::setButton (step, "TempoSync", false);
    RackWriter::setSteps (step, "0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1, 0.25, 0.75, 0.125, 0.375, 0.625",
                          3);

    writer.connect (0, "OutGain");
    writer.connect (1, "SMOOTH", 0);

    if (isKestrum)
    {
        auto& reduction = writer.addSlot ("gainReduction");
        RackWriter::setKnob (reduction, "AMP", 0.9);
        writer.connect (2, "ResetTrigger", 1);
    }

    auto first = loadPreparedHostTestProduct (product);
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (applyHostTestRack (*first, *writer.rack));

    const auto saved = first->getProductRack();
    ASSERT_NE (saved, nullptr);

    // Each slot is its own type again, with what was written.
    const juce::StringArray types { "inputFollower", "step", "gainReduction" };
    auto* mods = saved->getChildByName ("mods");
    ASSERT_NE (mods, nullptr);
    ASSERT_EQ (mods->getNumChildElements(), isKestrum ? 3 : 2) << saved->toString();

    for (int i = 0; i < mods->getNumChildElements(); ++i)
        EXPECT_EQ (mods->getChildElement (i)->getStringAttribute ("type"), types[i]) << "slot " << i;

    auto* settings = mods->getChildElement (1)->getChildByName ("sequencerSettings");
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getStringAttribute ("values"),
               "0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1, 0.25, 0.75, 0.125, 0.375, 0.625");
    EXPECT_EQ (settings->getIntAttribute ("movementType"), 3);
    EXPECT_EQ (saved->getChildByName ("connections")->getNumChildElements(), isKestrum ? 3 : 2) << saved->toString();

    expectRackRestoresUnchanged (product, *saved);
}

INSTANTIATE_TEST_SUITE_P (Products, ModulatorTypesHostState, testing::Values (0, 1), productName);

TEST (ModulatorTypesHostStep, StepSequencerSyncedAt120BpmPlaysItsSteps)
{
    constexpr auto sampleRate = 48000.0;
    auto plugin = loadPreparedHostTestProduct (kestrum(), sampleRate, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getPlayHead().getTempo(), 120.0);

    // Four steps, bipolar at full AMP: a step's value v becomes Out Gain's
    // normalised value. FREQ 0.825 picks "1/8th": a step every 0.25 s.
    const double steps[] = { 0.5, 0.25, 0.75, 0.375 };
    RackWriter writer;
    auto& step = writer.addSlot ("step");
    RackWriter::setKnob (step, "AMP", 1.0);
    RackWriter::setKnob (step, "FREQ", 0.825);
    RackWriter::setKnob (step, "LENGTH", 0.2);
    RackWriter::setButton (step, "TempoSync", true);
    RackWriter::setButton (step, "UniBi", true);
    RackWriter::setSteps (step, "0.5, 0.25, 0.75, 0.375, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1", 1);
    writer.connect (0, "OutGain");
    ASSERT_TRUE (applyHostTestRack (*plugin, *writer.rack));

    const auto input = sineWithLevels ({ 0.1 }, 3.0, sampleRate);
    const auto output = plugin->render (input, &input);
    ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

    // The transport starts with the render, restarting the sequence: step k
    // sounds from k x 0.25 s. Measured in the middle of each step.
    const auto stepSamples = (int) (0.25 * sampleRate);
    const auto window = stepSamples / 5;

    for (int k = 0; k < 12; ++k)
    {
        const auto start = k * stepSamples + 2 * window;
        const auto gain = output.getRMSLevel (0, start, window) / input.getRMSLevel (0, start, window);
        EXPECT_NEAR (toDb (gain), toDb (outGainOf (steps[k % 4])), 0.3)
            << "step " << k % 4 + 1 << " at " << k * 0.25 << " s";
    }
}

struct FollowerCase
{
    const char* name;
    bool sidechainButton;
};

std::ostream& operator<< (std::ostream& stream, const FollowerCase& c)
{
    return stream << c.name;
}

class ModulatorTypesHostFollower : public testing::TestWithParam<FollowerCase>
{
};

TEST_P (ModulatorTypesHostFollower, FollowerCabledToOutGainFollowsItsLevel)
{
    const auto& c = GetParam();
    constexpr auto sampleRate = 48000.0;
    auto plugin = loadPreparedHostTestProduct (kestrum(), sampleRate, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_GT (plugin->getNumSidechainChannels(), 0);

    RackWriter writer;
    auto& follower = writer.addSlot ("inputFollower");
    RackWriter::setKnob (follower, "AMP", 0.625); // +0.25
    RackWriter::setKnob (follower, "SMOOTH", 0.05);
    RackWriter::setButton (follower, "Sidechain", c.sidechainButton);
    writer.connect (0, "OutGain");
    ASSERT_TRUE (applyHostTestRack (*plugin, *writer.rack));

    // The followed signal steps through three levels; the other one holds still.
    const std::vector<double> levels { 0.01, 0.1, 0.03 };
    const auto stepping = sineWithLevels (levels, 1.0, sampleRate);
    const auto steady = sineWithLevels ({ 0.05, 0.05, 0.05 }, 1.0, sampleRate);
    const auto& input = c.sidechainButton ? steady : stepping;
    const auto& sidechain = c.sidechainButton ? stepping : steady;

    const auto output = plugin->render (input, &sidechain);
    ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

    const auto samplesEach = (int) sampleRate;
    const auto tail = samplesEach / 5;

    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto start = (int) (i + 1) * samplesEach - tail;
        const auto gain = output.getRMSLevel (0, start, tail) / input.getRMSLevel (0, start, tail);

        // The follower's level of a sine is its mean magnitude, 2A / pi;
        // its output, 0.25 x 10 x that, adds to Out Gain's normalised middle.
        const auto followed = 2.0 * levels[i] / juce::MathConstants<double>::pi;
        EXPECT_NEAR (toDb (gain), toDb (outGainOf (0.5 + 0.25 * 10.0 * followed)), 0.2) << c << ", level " << levels[i];
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Sources, ModulatorTypesHostFollower, testing::Values (
    FollowerCase { "FollowsTheInput", false },
    FollowerCase { "FollowsTheSidechain", true }),
    [] (const testing::TestParamInfo<FollowerCase>& paramInfo) { return std::string (paramInfo.param.name); });
// clang-format on

// An input follower's smoothing, timed through each product at several host
// rates: SMOOTH is seconds at every rate. The follower, cabled to a control
// whose gain is a straight line of the modulation, follows a step of DC; the
// gain's remaining distance to where it settles falls as 0.01^(t / SMOOTH),
// so its logarithm against time gives SMOOTH whatever the lags of the control
// rate and the parameter glides.
class ModulatorTypesHostFollowerTiming : public testing::TestWithParam<int>
{
};

TEST_P (ModulatorTypesHostFollowerTiming, SmoothIsSecondsAtEveryRate)
{
    const bool isKestrum = GetParam() == 0;
    const auto& product = getHostTestProducts()[(size_t) GetParam()];
    constexpr double smoothSeconds = 0.2;
    constexpr double level = 0.1;

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        auto plugin = loadPreparedHostTestProduct (product, sampleRate, 512);
        ASSERT_NE (plugin, nullptr);

        // Kestrum: Out Gain at a quarter (gain 2x, 0.5), the follower adding
        // up to 0.125. Pendrel: the wet silenced by its Out Gain, the dry at
        // 2 - 2 x Dry/Wet from the middle up, the follower adding 0.125 there.
        RackWriter writer;
        auto& follower = writer.addSlot ("inputFollower");
        RackWriter::setKnob (follower, "AMP", 0.5625); // +0.125: 0.125 x 10 x 0.1
        RackWriter::setKnob (follower, "SMOOTH", smoothSeconds);
        writer.connect (0, isKestrum ? "OutGain" : "DryWet");
        ASSERT_TRUE (applyHostTestRack (*plugin, *writer.rack));
        ASSERT_TRUE (plugin->setParameter (plugin->findParameter ("Out Gain"), isKestrum ? 0.25f : 0.0f));

        // Silence while the controls settle, then the step.
        const auto lead = (int) (0.25 * sampleRate);
        juce::AudioBuffer<float> input (2, lead + (int) (1.5 * sampleRate));
        input.clear();

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (input.getWritePointer (channel, lead), (float) level,
                                               input.getNumSamples() - lead);

        const auto output = plugin->render (input, &input);
        ASSERT_EQ (CvSignalChecks::findBadSamples (output), "");

        const auto* y = output.getReadPointer (0);
        int first = 0;

        while (first < output.getNumSamples() && y[first] == 0.0f)
            ++first;

        ASSERT_LT (first, lead + (int) (0.1 * sampleRate)) << product << " at " << sampleRate;

        const auto tail = (int) (0.1 * sampleRate);
        const auto settled = output.getRMSLevel (0, output.getNumSamples() - tail, tail);
        const double start = y[first];
        ASSERT_GT (std::abs (settled - start), 0.1 * level) << product << " at " << sampleRate << ": nothing moved";

        // Least squares of ln (remaining) against seconds, from 60 % left to 2 %.
        double n = 0.0, sumT = 0.0, sumL = 0.0, sumTT = 0.0, sumTL = 0.0;

        for (int i = first; i < output.getNumSamples(); ++i)
        {
            const auto remaining = (settled - y[i]) / (settled - start);

            if (remaining > 0.6 || remaining < 0.02)
                continue;

            const auto t = (i - first) / sampleRate;
            const auto l = std::log (remaining);
            n += 1.0;
            sumT += t;
            sumL += l;
            sumTT += t * t;
            sumTL += t * l;
        }

        ASSERT_GT (n, 100.0) << product << " at " << sampleRate;
        const auto slope = (n * sumTL - sumT * sumL) / (n * sumTT - sumT * sumT);
        const auto measured = std::log (0.01) / slope;

        // Within two samples at the lowest rate: the control rate's steps
        // leave that much in the fit.
        EXPECT_NEAR (measured, smoothSeconds, 2.0 / 44100.0)
            << product << " at " << sampleRate << " Hz: SMOOTH " << smoothSeconds << " took " << measured << " s";
    }
}

INSTANTIATE_TEST_SUITE_P (Products, ModulatorTypesHostFollowerTiming, testing::Values (0, 1), productName);
