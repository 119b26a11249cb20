// Every combination of disabled, mono, stereo, two-channel sets that are not
// left and right, and surround buses a host may propose: the plug-in accepts
// exactly the layouts its products support (where every bus is active), and
// processes cleanly with every layout it accepts.

#include "tests/host/CvHostTestProducts.h"
#include "tests/support/CvSignalChecks.h"
#include "tools/hosting/CvTestSignal.h"

namespace
{
    class HostBusLayoutTest : public testing::TestWithParam<CvHostTestProduct>
    {
    };

    using Channel = juce::AudioChannelSet::ChannelType;

    // The two custom sets have two channels, like stereo, but do not compare equal to it. They
    // catch a plug-in that judges its main buses by the number of channels alone.
    const juce::AudioChannelSet channelSets[] {
        juce::AudioChannelSet::disabled(),
        juce::AudioChannelSet::mono(),
        juce::AudioChannelSet::stereo(),
        juce::AudioChannelSet::channelSetWithChannels ({ Channel::centre, Channel::LFE }),
        juce::AudioChannelSet::channelSetWithChannels ({ Channel::leftSurround, Channel::rightSurround }),
        juce::AudioChannelSet::create5point0(),
        juce::AudioChannelSet::create7point1(),
    };

    // Builds every combination, bus by bus, inputs first. It starts from one empty layout, and
    // each bus multiplies the number by the seven sets: two buses give 49 layouts, three give 343.
    // Each further bus makes the test seven times longer.
    std::vector<juce::AudioProcessor::BusesLayout> allLayouts (int numInputBuses, int numOutputBuses)
    {
        std::vector<juce::AudioProcessor::BusesLayout> layouts (1);

        for (int bus = 0; bus < numInputBuses + numOutputBuses; ++bus)
        {
            // The longer layouts go into a list of their own, because adding to the list being
            // looped over would invalidate the loop's iterators.
            std::vector<juce::AudioProcessor::BusesLayout> extended;

            for (const auto& layout : layouts)
            {
                for (const auto& set : channelSets)
                {
                    auto next = layout;
                    (bus < numInputBuses ? next.inputBuses : next.outputBuses).add (set);
                    extended.push_back (next);
                }
            }

            layouts = extended;
        }

        return layouts;
    }

    // Names a layout in failure messages, for example "in off, out off" when one input and one
    // output are both disabled.
    juce::String describe (const juce::AudioProcessor::BusesLayout& layout)
    {
        juce::StringArray parts;

        auto name = [] (const juce::AudioChannelSet& set)
        { return set.isDisabled() ? juce::String ("off") : set.getSpeakerArrangementAsString(); };

        for (const auto& set : layout.inputBuses)
            parts.add ("in " + name (set));

        for (const auto& set : layout.outputBuses)
            parts.add ("out " + name (set));

        return parts.joinIntoString (", ");
    }

    bool allBusesActive (const juce::AudioProcessor::BusesLayout& layout)
    {
        // Loops over pointers so that the two bus arrays are not copied.
        for (const auto* sets : { &layout.inputBuses, &layout.outputBuses })
            for (const auto& set : *sets)
                if (set.isDisabled())
                    return false;

        return true;
    }

    // Both take one or two channels on each bus, and only mono or left and
    // right on the main ones; Kestrum not stereo in with mono out.
    bool isSupported (const CvHostTestProduct& product, const juce::AudioProcessor::BusesLayout& layout)
    {
        // This limit holds for every bus, the sidechain included. A disabled bus has size 0 and
        // passes here, but the test compares this function's answer only for layouts with every
        // bus active.
        for (const auto* sets : { &layout.inputBuses, &layout.outputBuses })
            for (const auto& set : *sets)
                if (set.size() > 2)
                    return false;

        // Compares the sets themselves, not their sizes, so centre with LFE is refused on a main
        // bus although it has two channels. On a sidechain it remains allowed.
        for (const auto& set : { layout.getMainInputChannelSet(), layout.getMainOutputChannelSet() })
            if (set != juce::AudioChannelSet::mono() && set != juce::AudioChannelSet::stereo())
                return false;

        // The sidechain flag is what tells the two products apart here. Without one, stereo in
        // with mono out is supported as well.
        if (! product.hasSidechain)
            return true;

        return ! (layout.getMainInputChannels() == 2 && layout.getMainOutputChannels() == 1);
    }
}

TEST_P (HostBusLayoutTest, AcceptsTheSupportedLayoutsAndProcessesEveryAcceptedOne)
{
    const auto& product = GetParam();
    // Loaded but not prepared, since each accepted layout is prepared on its own below.
    auto plugin = loadHostTestProduct (product);
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->getInstance();

    const auto layouts = allLayouts (instance.getBusCount (true), instance.getBusCount (false));
    const auto input = CvTestSignal::sine (440.0, -6.0).generate (2, 48000 / 4, 48000.0);
    const auto sidechain = CvTestSignal::noise (-6.0).generate (2, 48000 / 4, 48000.0);
    int numAccepted = 0;

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (describe (layout).toStdString());
        // The pass before may have left the plug-in prepared with another layout, so it is
        // released before the next one is asked about and applied.
        plugin->release();
        // Only asks; the layout is applied later, by prepare().
        const auto accepted = instance.checkBusesLayoutSupported (layout);

        // With a bus disabled, either answer is allowed. If the plug-in accepts such a layout,
        // though, it still has to process it properly below.
        if (allBusesActive (layout))
        {
            EXPECT_EQ (accepted, isSupported (product, layout));
        }

        if (! accepted)
            continue;

        ++numAccepted;
        CvHostedPlugin::ProcessSetup setup;
        setup.layout = layout;
        // Stops the whole test on failure, because the checks that follow rely on this layout
        // being in force.
        ASSERT_TRUE (plugin->prepare (setup)) << "accepted when asked, refused when applied";
        EXPECT_EQ (plugin->getNumMainInputChannels(), layout.getMainInputChannels());
        EXPECT_EQ (plugin->getNumMainOutputChannels(), layout.getMainOutputChannels());

        // The same two-channel signals are offered for every layout, including those with mono or
        // disabled buses.
        const auto output = plugin->render (input, &sidechain);
        EXPECT_EQ (CvSignalChecks::findBadSamples (output), "");

        // With the main input disabled there is no signal to pass on, so silence is a valid
        // output.
        if (layout.getMainInputChannels() > 0)
        {
            // The first 512 samples are left out, so a channel that sounds only at the very start
            // still counts as silent. The limit of 0.001 is -60 dB, far below the -6 dB sine that
            // goes in.
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                EXPECT_GT (output.getMagnitude (channel, 512, output.getNumSamples() - 512), 1.0e-3f)
                    << "output channel " << channel << " is silent";
        }
    }

    // If every layout were refused, the loop would have skipped all the processing checks.
    EXPECT_GT (numAccepted, 0);

    // Back to the default layout, as a host would leave it.
    plugin->release();
    juce::AudioProcessor::BusesLayout defaultLayout;
    // One stereo set for each bus the instance has, because a layout must list exactly as many
    // sets as there are buses.
    defaultLayout.inputBuses.insertMultiple (0, juce::AudioChannelSet::stereo(), instance.getBusCount (true));
    defaultLayout.outputBuses.insertMultiple (0, juce::AudioChannelSet::stereo(), instance.getBusCount (false));
    EXPECT_TRUE (instance.setBusesLayout (defaultLayout));
}

CV_INSTANTIATE_FOR_PRODUCTS (HostBusLayoutTest);
