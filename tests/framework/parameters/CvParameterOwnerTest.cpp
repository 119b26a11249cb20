/*
 * Checks who hears about a changed parameter value: the owning processor through
 * parameterValueSet, and the host through a JUCE listener. The recorders append each report in
 * call order, so the tests can check both the count and the content. One test sets the owner
 * pointer by hand, while the other lets initialise() create and register the parameters.
 */
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvPluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Records what the parameters report to their processor.
    struct RecordingProcessor : public CvPluginProcessor
    {
        RecordingProcessor()
            : CvPluginProcessor (BusesProperties())
        {
        }

        const juce::String getName() const override { return "Recording"; }
        void prepareToPlay (double, int) override {}
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        void createParameters() override {}
        int getNumModulationParameters() override { return 0; }
        void processAudioBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

        void parameterValueSet (CvParameter* parameter, float newValue) override
        {
            reports.push_back ({ parameter, newValue });
        }

        std::vector<std::pair<CvParameter*, float>> reports;
    };

    TEST (CvParameterOwner, EverySetValueIsReportedToTheOwner)
    {
        RecordingProcessor processor;
        CvParameter parameter ("Amount", 0.0f, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "", "xml");
        // The parameter is not added to the processor, so the reports arrive through this pointer
        // alone.
        parameter.owner = &processor;

        parameter.setValue (0.25f);
        parameter.setValueFromUI (0.5f);
        parameter.setValue (0.5f); // unchanged values are reported too

        ASSERT_EQ (processor.reports.size(), 3u);
        EXPECT_EQ (processor.reports[0].first, &parameter);
        EXPECT_EQ (processor.reports[0].second, 0.25f);
        EXPECT_EQ (processor.reports[1].second, 0.5f);
        EXPECT_EQ (processor.reports[2].second, 0.5f);
    }

    // A registered processor with one host parameter and one kept away from the host.
    struct TwoParameterProcessor : public RecordingProcessor
    {
        // Runs from within initialise(), so both pointers stay null until that has been called.
        // The hidden parameter gets its flag before it joins the list, so it is already marked
        // when it is registered.
        void createParameters() override
        {
            visible = new CvParameter ("Visible", 0.0f, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "",
                                       "xml");
            hidden =
                new CvParameter ("Hidden", 0.0f, CvMappingCurves::passThrough, CvMappingCurves::passThrough, "", "xml");
            hidden->notAutomatable = true;
            parameters.push_back (visible);
            parameters.push_back (hidden);
        }

        CvParameter* visible = nullptr;
        CvParameter* hidden = nullptr;
    };

    struct HostRecorder : public juce::AudioProcessorListener
    {
        // Keeps just the index, which is enough to tell which parameter the host was told about.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            indices.push_back (index);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<int> indices;
    };

    TEST (CvParameterOwner, NonAutomatableParametersStayAwayFromHostAndOwner)
    {
        TwoParameterProcessor processor;
        processor.initialise();
        HostRecorder host;
        // Added after initialise(), so only the changes made below are recorded.
        processor.addListener (&host);

        processor.hidden->setValueFromUI (0.75f);
        EXPECT_EQ (processor.hidden->getValue(), 0.75f);
        EXPECT_TRUE (processor.reports.empty());
        EXPECT_TRUE (host.indices.empty());

        processor.visible->setValueFromUI (0.5f);
        ASSERT_EQ (processor.reports.size(), 1u);
        EXPECT_EQ (processor.reports[0].first, processor.visible);
        ASSERT_EQ (host.indices.size(), 1u);
        // The visible parameter is the first one the host knows, hence index 0.
        EXPECT_EQ (host.indices[0], 0);

        // The recorder is declared after the processor and is destroyed before it, so it has to be
        // taken off the listener list first.
        processor.removeListener (&host);
    }
}
