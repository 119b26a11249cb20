/*
 * Checks the value model of a parameter, which stores a normalised value in 0..1 beside a real
 * value and joins them with a pair of mapping functions. Either one can be set, and a notify flag
 * decides whether the other is recomputed, so the two can be made to disagree; some tests do this
 * to see which one a read returns. Modulation from a socket is added while reading and leaves the
 * stored values alone. Later tests attach parameters to a small host processor and to a
 * ModulationManager.
 */
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameter.h"
#include "modulation/ModulationManager.h"
#include "modulation/PinComponent.h"

#include <gtest/gtest.h>

namespace
{
    // Together with its inverse below, this maps 0..1 to 0..100, so expected real values can be
    // read off directly: 0.5 is 50.
    double hundredTimes (double x)
    {
        return 100.0 * x;
    }
    double hundredth (double r)
    {
        return r / 100.0;
    }

    // Gives tests a socket without a modulation manager behind it.
    struct ModulatedParameter : public CvParameter
    {
        // Builds the socket directly, since createInputPin makes none when it is given no manager.
        ModulatedParameter (float defaultNormalised)
            : CvParameter ("Amount", defaultNormalised, hundredTimes, hundredth, "", "xml")
        {
            inputPin = std::make_unique<PinComponent> (nullptr, true, false);
        }

        // Dereferences the result at once, which relies on the constructor having filled inputPin.
        PinComponent& socket() { return *PinComponent::of (inputPin.get()); }
    };

    TEST (CvParameterModel, ConstructionStoresDefaultInBothDomains)
    {
        CvParameter parameter ("Amount", 0.5f, hundredTimes, hundredth, "", "xml");

        EXPECT_EQ (parameter.getValue(), 0.5f);
        EXPECT_EQ (parameter.getScaledValue(), 50.0f);
        EXPECT_EQ (parameter.getDefaultValue(), 0.5f);
        EXPECT_EQ (parameter.xmlName, "Amount") << "\"xml\" stands for the ID";
        EXPECT_EQ (parameter.paramID, "Amount");
        EXPECT_EQ (parameter.getLabel(), "");
        EXPECT_TRUE (parameter.isAutomatable());
        // The largest 32-bit int is JUCE's default step count, used for a parameter without fixed
        // steps.
        EXPECT_EQ (parameter.getNumSteps(), 0x7fffffff);

        // The bipolar curve turns 0 into -1. A constructor that skipped the mapping because 0
        // looked unchanged would leave the real value at 0.
        CvParameter zeroDefault ("Zero", 0.0f, CvMappingCurves::bipolarToReal, CvMappingCurves::bipolarToNormalised, "",
                                 "Z");
        EXPECT_EQ (zeroDefault.getScaledValue(), -1.0f) << "the real value is set even when 0 is the start value";
        EXPECT_EQ (zeroDefault.xmlName, "Z");
    }

    TEST (CvParameterModel, SettingTheSameNormalisedValueChangesNothing)
    {
        CvParameter parameter ("Amount", 0.5f, hundredTimes, hundredth, "", "xml");
        // Moves the real value off the curve while the normalised one stays at 0.5. If the next
        // call recomputed it, 50 would replace the 7.
        parameter.setScaledValue (7.0f, false);

        parameter.setNormalisedValue (0.5f, true);

        EXPECT_EQ (parameter.getScaledValue(), 7.0f);
    }

    TEST (CvParameterModel, NormalisedValuesAreClamped)
    {
        CvParameter parameter ("Amount", 0.5f, hundredTimes, hundredth, "", "xml");

        // Clamping comes before mapping: 1.7 becomes 1 and then 100, where mapping first would
        // give 170.
        parameter.setNormalisedValue (1.7f, true);
        EXPECT_EQ (parameter.getValue(), 1.0f);
        EXPECT_EQ (parameter.getScaledValue(), 100.0f);

        parameter.setValue (-0.3f);
        EXPECT_EQ (parameter.getValue(), 0.0f);
        EXPECT_EQ (parameter.getScaledValue(), 0.0f);
    }

    TEST (CvParameterModel, NotifyFlagsDecideWhetherTheOtherDomainFollows)
    {
        CvParameter parameter ("Amount", 0.5f, hundredTimes, hundredth, "", "xml");

        // Without notify the real value goes stale on purpose: it stays at 50 although 0.2 maps to
        // 20.
        parameter.setNormalisedValue (0.2f, false);
        EXPECT_EQ (parameter.getScaledValue(), 50.0f);

        parameter.setScaledValue (30.0f, true);
        EXPECT_FLOAT_EQ (parameter.getValue(), 0.3f);

        parameter.setScaledValue (250.0f, true);
        EXPECT_EQ (parameter.getValue(), 1.0f) << "the derived normalised value is clamped";
        EXPECT_EQ (parameter.getScaledValue(), 250.0f) << "the real value is stored as given";

        CvParameter withoutInverse ("Plain", 0.5f, hundredTimes, nullptr, "", "xml");
        withoutInverse.setScaledValue (30.0f, true);
        EXPECT_EQ (withoutInverse.getValue(), 0.5f) << "no toNormalised: notify is ignored";
    }

    TEST (CvParameterModel, ClampedScaledValueUsesTheSmallerEndAsLowerBound)
    {
        // This curve falls from 3 at normalised 0 to -3 at normalised 1. Taking the value at 0 as
        // the lower bound would turn the limits round, so the ends have to be ordered before
        // clamping: 5 is held at 3 and -9 at -3.
        CvParameter falling ("Curve", 0.5f, CvMappingCurves::envelopeFallingToReal,
                             CvMappingCurves::envelopeFallingToNormalised, "", "xml");

        falling.setScaledValueClamped (5.0f, true);
        EXPECT_EQ (falling.getScaledValue(), 3.0f);
        EXPECT_EQ (falling.getValue(), 0.0f);

        falling.setScaledValueClamped (-9.0f, true);
        EXPECT_EQ (falling.getScaledValue(), -3.0f);
        EXPECT_EQ (falling.getValue(), 1.0f);
    }

    TEST (CvParameterModel, ModulationReachesOnlyTheScaledRead)
    {
        ModulatedParameter parameter (0.8f);

        // The sum 0.8 + 0.3 is clamped to 1 before it is mapped, which gives 100. Passing true
        // asks for the stored value without modulation, and getValue leaves it out as well.
        parameter.socket().value = 0.3f;
        EXPECT_EQ (parameter.getScaledValue (false), 100.0f);
        EXPECT_FLOAT_EQ (parameter.getScaledValue (true), 80.0f);
        EXPECT_FLOAT_EQ (parameter.getValue(), 0.8f);
        EXPECT_EQ (parameter.getModulatedValue(), 1.0f);

        // A negative amount pulls the value down: 0.8 - 0.5 is 0.3, or 30 when mapped. Called
        // without an argument, getScaledValue includes the modulation.
        parameter.socket().value = -0.5f;
        EXPECT_FLOAT_EQ (parameter.getScaledValue(), 30.0f);
        EXPECT_FLOAT_EQ (parameter.getModulatedValue(), 0.3f);

        parameter.setScaledValue (42.0f, false); // a stored real value off the curve shows which one is read

        parameter.socket().value = 0.0f;
        EXPECT_EQ (parameter.getScaledValue(), 42.0f) << "a zero sum reads the stored value";

        parameter.socket().value = 0.3f;
        parameter.socket().socketEnabled = false;
        EXPECT_EQ (parameter.getScaledValue(), 42.0f) << "a disabled socket reads the stored value";
        EXPECT_FLOAT_EQ (parameter.getModulatedValue(), 0.8f);
    }

    TEST (CvParameterModel, RejectedTextGivesTheStoredValueNotTheModulatedOne)
    {
        // The stored 0.4 and the modulated 0.7 differ, so the fallback shows which of them was
        // read. Both texts below lie outside 0..100 and are rejected.
        ModulatedParameter parameter (0.4f);
        parameter.socket().value = 0.3f;

        EXPECT_FLOAT_EQ (parameter.getValueForText ("-3"), 0.4f);
        EXPECT_FLOAT_EQ (parameter.getValueForText ("500"), 0.4f);
    }

    TEST (CvParameterModel, TypedTextIsTakenOnlyAsAPlainNumberInsideTheRange)
    {
        // The start value 0.1 also serves as the mark of a rejected text. Rows that expect it are
        // refused for a sign, a unit, a leading space, being empty or lying outside the range.
        CvParameter attack ("Attack", 0.1f, CvMappingCurves::attackToReal, CvMappingCurves::attackToNormalised, "ms",
                            "xml");

        // clang-format off
        const std::pair<const char*, float> rows[] = {
            { "0.5", 1.0f },                 // the top end of 0.001..0.5 s
            { "0.001", 0.0f },
            { "-3", 0.1f },
            { "0.2 s", 0.1f },
            { "0.2s", 0.1f },
            { " 0.2", 0.1f },
            { "+0.2", 0.1f },
            { "", 0.1f },
            { "0.7", 0.1f },
            { "0.0005", 0.1f },
        };
        // clang-format on

        for (const auto& [text, expected] : rows)
            EXPECT_NEAR (attack.getValueForText (text), expected, 1.0e-4) << "typed \"" << text << "\"";

        // Solves 0.001 + 0.499 x² = 0.1 for x, which is about 0.445.
        EXPECT_NEAR (attack.getValueForText ("0.1"), std::sqrt (0.099 / 0.499), 1.0e-6);

        // As a float, 0.1 is about 0.1000000015, slightly above the double. A strict range check
        // would refuse the top value and return the start value 0 instead of 1.
        CvParameter lookahead ("Lookahead", 0.0f, CvMappingCurves::lookaheadToReal,
                               CvMappingCurves::lookaheadToNormalised, "ms", "xml");
        EXPECT_EQ (lookahead.getValueForText ("0.1"), 1.0f) << "the top of the range survives 0.1 as a float";
    }

    TEST (CvParameterModel, ShortNameOnlyWhenTheFullNameDoesNotFit)
    {
        // The name has 9 characters, so a limit of 9 still fits and 8 is the first that switches
        // to the short name.
        CvParameter parameter ("Threshold", 0.5f, hundredTimes, hundredth, "", "xml");
        parameter.shortName = "Thresh";

        EXPECT_EQ (parameter.getName (1024), "Threshold");
        EXPECT_EQ (parameter.getName (9), "Threshold");
        EXPECT_EQ (parameter.getName (8), "Thresh");
        EXPECT_EQ (parameter.getName (4), "Thresh") << "the short name is given unshortened";
    }

    // A small JUCE processor stands in for the host side.
    struct HostProcessor : public juce::AudioProcessor
    {
        // The overrides are the least that makes the abstract JUCE class usable. What the test
        // needs is inherited: the parameter list and the listeners.
        const juce::String getName() const override { return "Host"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };

    struct HostRecorder : public juce::AudioProcessorListener
    {
        // Keeps index and value together, so a change reported for the wrong parameter shows up.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            changes.push_back ({ index, value });
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::vector<std::pair<int, float>> changes;
    };

    TEST (CvParameterModel, ValuesFromTheUiReachTheHostOnlyWhenAutomatable)
    {
        HostProcessor host;
        HostRecorder recorder;
        host.addListener (&recorder);

        // addParameter passes ownership to the processor, which deletes both; they must not be
        // deleted here.
        auto* automatable = new CvParameter ("First", 0.0f, hundredTimes, hundredth, "", "xml");
        auto* second = new CvParameter ("Second", 0.0f, hundredTimes, hundredth, "", "xml");
        host.addParameter (automatable);
        host.addParameter (second);

        // The second parameter is used because its index 1 cannot be mistaken for a default 0.
        second->setValueFromUI (0.25f);
        ASSERT_EQ (recorder.changes.size(), 1u);
        EXPECT_EQ (recorder.changes[0].first, 1);
        EXPECT_EQ (recorder.changes[0].second, 0.25f);
        EXPECT_EQ (second->getScaledValue(), 25.0f);

        // Never added to the host, so it can live on the stack. Setting it still has to update
        // both its normalised and its real value.
        CvParameter hidden ("Hidden", 0.0f, hundredTimes, hundredth, "", "xml");
        hidden.notAutomatable = true;
        hidden.setValueFromUI (0.75f);

        EXPECT_FALSE (hidden.isAutomatable());
        EXPECT_EQ (hidden.getScaledValue(), 75.0f);
        EXPECT_EQ (recorder.changes.size(), 1u) << "the host never hears of a non-automatable parameter";

        // The recorder is destroyed before the host and must leave its listener list first.
        host.removeListener (&recorder);
    }

    TEST (CvParameterModel, CreatingASocketRegistersItUnderTheXmlName)
    {
        // The ID and the XML name differ, so the key checked below shows that the XML name is the
        // one used.
        CvParameter parameter ("Dry/Wet", 1.0f, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "",
                               "DryWet");

        parameter.createInputPin (nullptr, 0.5f, 0.95f);
        EXPECT_EQ (parameter.getInputPin(), nullptr) << "no manager, no socket";

        ModulationManager manager (nullptr);
        // Counted beforehand, so the later check measures the change and need not assume an empty
        // manager.
        const int socketsBefore = manager.getSockets().size();

        parameter.createInputPin (&manager, 0.5f, 0.95f);
        auto* first = PinComponent::of (parameter.getInputPin());
        ASSERT_NE (first, nullptr);
        EXPECT_TRUE (first->isInput);
        EXPECT_FALSE (first->isTrigger);
        EXPECT_EQ (first->key, "DryWet");
        EXPECT_EQ (first->placementX, 0.5f);
        EXPECT_EQ (first->placementY, 0.95f);
        EXPECT_TRUE (manager.getSockets().contains (first));

        // The second call replaces the first socket, so the pointer called first must not be used
        // from here on. The checks below fetch the pin again.
        parameter.createInputPin (&manager, 0.0f, 0.0f);
        EXPECT_NE (parameter.getInputPin(), nullptr);
        EXPECT_EQ (manager.getSockets().size(), socketsBefore + 1) << "the earlier socket is replaced";
        EXPECT_TRUE (manager.getSockets().contains (PinComponent::of (parameter.getInputPin())));
    }
}
