/*
 * Opens the plug-in's real editor window on a live processor and checks layout, parameter binding,
 * captions, skins and the data its timer carries. Most tests set a parameter or an option, or play
 * audio blocks, then call the editor's timer callback by hand and look at the controls. That
 * callback is the path from processor to display, while user actions go the other way through
 * synchronous notifications. The last test closes and reopens the window while a second thread
 * processes audio.
 */
#include "framework/editor/CvHvToolbar.h"
#include "framework/editor/CvLockSelector.h"
#include "framework/editor/CvPluginEditorWindow.h"
#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvParameter.h"
#include "kestrum/KestrumOptions.h"
#include "kestrum/VantorAudioProcessor.h"
#include "kestrum/VantorAudioProcessorEditor.h"
#include "kestrum/VantorDSP.h"
#include "modulation/ModulationManager.h"
#include "tests/framework/controls/ControlTestSupport.h"
#include "tests/kestrum/editor/KestrumDisplayTestSupport.h"
#include "tests/support/CvCaptionFit.h"

#include <cmath>
#include <thread>

namespace
{
    using namespace KestrumDisplayTestSupport;
    using Editor = VantorAudioProcessorEditor;
    using P = VantorAudioProcessor;

    // These two heights build up the expected window sizes: 332 + 24 = 356 with the panel hidden,
    // and 332 + 97 + 24 = 453 with it shown.
    constexpr int toolbarHeight = 24;
    constexpr int panelHeight = 97;

    // Kestrum with its editor opened as a host opens it, against a display
    // of known size; OpenGL off, dark skin, 100 %.
    struct KestrumEditorTest : public ::testing::Test
    {
        KestrumEditorTest()
        {
            // The display source and the options are set before the editor is created, so that it
            // opens with them already in force and no tick is needed to reach the starting state.
            CvPluginEditor::setMainDisplayUserAreaSource ([] { return juce::Rectangle<int> (0, 0, 1920, 1200); });
            processor.getOpenGLOption()->value = 0.0f;
            processor.getInterfaceScaleOption()->value = 0.0f;
            processor.getDarkModeOption()->value = 1.0f;
            processor.getTooltipsOption()->value = 1.0f;
            // The processor hands back a plain pointer which the window member then owns. The cast
            // gives null if the editor is not wrapped in this window type, and the tests
            // dereference the window without checking.
            window.reset (dynamic_cast<CvPluginEditorWindow*> (processor.createEditor()));
        }

        ~KestrumEditorTest() override
        {
            // The window is closed while the display source it was opened with is still installed.
            // The source is static, so it has to be cleared here or it would carry over into
            // whatever runs next in the same process.
            window.reset();
            CvPluginEditor::setMainDisplayUserAreaSource ({});
        }

        // Needs an open window, and the reference is valid until that window is reset.
        Editor& editor() { return *dynamic_cast<Editor*> (window->getEditor()); }
        CvParameter& parameter (int index) { return *processor.getCvParameter (index); }
        void tick() { editor().timerCallback(); }

        // Blocks of a steady sine, as a host plays them.
        void play (int numBlocks, float amplitude = 0.5f)
        {
            // Each call prepares the processor afresh, so a bus layout must be changed before
            // calling play, not after.
            processor.setRateAndBufferSizeDetails (48000.0, 512);
            processor.prepareToPlay (48000.0, 512);
            // processBlock works in place, with inputs and outputs sharing one buffer, so the
            // buffer needs the larger of the two channel counts.
            juce::AudioBuffer<float> block (
                juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 512);
            juce::MidiBuffer midi;

            // The block is refilled on each pass because processing has overwritten it. The phase
            // runs on from b * 512 + i, so the sine has no jump between blocks. At the default
            // amplitude its RMS is 0.5 / sqrt (2), about 0.354.
            for (int b = 0; b < numBlocks; ++b)
            {
                for (int c = 0; c < block.getNumChannels(); ++c)
                    for (int i = 0; i < block.getNumSamples(); ++i)
                        block.setSample (c, i, amplitude * std::sin (0.05f * (float) (b * 512 + i)));

                processor.processBlock (block, midi);
            }
        }

        VantorAudioProcessor processor;
        std::unique_ptr<CvPluginEditorWindow> window;
    };

    TEST_F (KestrumEditorTest, PlacesEveryControlOnTheFace)
    {
        auto& e = editor();

        // The bounds are x, y, width and height in the editor's own coordinates at 100 %. Other
        // tests pick their mouse positions and pixels from these places, so moving a control here
        // can mean moving points there too.
        const std::pair<juce::Component*, Editor::Bounds> placements[] = {
            { e.inputMeter.get(), { 6, 46, 7, 232 } },        { e.outputMeter.get(), { 257, 46, 7, 232 } },
            { e.presetBar.get(), { 88, 4, 396, 32 } },        { e.logo.get(), { 490, 5, 190, 36 } },
            { e.gainKnob.get(), { 596, 212, 64, 64 } },       { e.mixKnob.get(), { 596, 68, 64, 64 } },
            { e.mixLabel.get(), { 596, 44, 64, 24 } },        { e.thresholdKnob.get(), { 364, 68, 64, 64 } },
            { e.thresholdLabel.get(), { 360, 44, 72, 24 } },  { e.expandSwitch.get(), { 436, 140, 64, 24 } },
            { e.auditionSwitch.get(), { 276, 140, 64, 24 } }, { e.ratioKnob.get(), { 436, 68, 64, 64 } },
            { e.ratioLabel.get(), { 436, 44, 64, 24 } },      { e.attackKnob.get(), { 364, 212, 64, 64 } },
            { e.attackLabel.get(), { 364, 188, 64, 24 } },    { e.releaseKnob.get(), { 436, 212, 64, 64 } },
            { e.releaseLabel.get(), { 436, 188, 64, 24 } },   { e.lookaheadKnob.get(), { 276, 212, 64, 64 } },
            { e.lookaheadLabel.get(), { 268, 188, 80, 24 } }, { e.kneeKnob.get(), { 508, 68, 64, 64 } },
            { e.kneeLabel.get(), { 508, 44, 64, 24 } },       { e.filterKnob.get(), { 276, 68, 64, 64 } },
            { e.filterLabel.get(), { 276, 44, 64, 24 } },     { e.analysisModeBox.get(), { 97, 284, 98, 24 } },
            { e.visualiser.get(), { 19, 46, 232, 232 } },     { e.envelopeStyleBox.get(), { 383, 284, 98, 24 } },
            { e.autoSwitch.get(), { 364, 140, 64, 24 } },     { e.agcSwitch.get(), { 596, 284, 64, 24 } },
            { e.gainLabel.get(), { 596, 188, 64, 24 } },      { e.colorKnob.get(), { 508, 212, 64, 64 } },
            { e.colorLabel.get(), { 504, 188, 72, 24 } },     { e.peakSwitch.get(), { 201, 284, 64, 24 } },
            { e.inputSelector.get(), { 5, 284, 86, 24 } },    { e.colorModeBox.get(), { 498, 284, 86, 24 } },
            { e.bypassSwitch.get(), { 596, 140, 64, 24 } },   { e.visualizerModeBox.get(), { 183, 49, 64, 24 } },
        };

        for (const auto& [component, bounds] : placements)
        {
            EXPECT_EQ (component->getBounds(), bounds.toRectangle()) << component->getName();
            // The bounds are relative to the parent, so they mean a place on the face only if the
            // editor itself is the parent.
            EXPECT_EQ (component->getParentComponent(), &e) << component->getName();
        }

        EXPECT_EQ (e.getLocalBounds(), juce::Rectangle<int> (0, 0, 674, 332 + toolbarHeight)) << "panel hidden";
        EXPECT_EQ (e.getToolbar()->getY(), 332);
        EXPECT_EQ (window->getHeight(), 356);

        // Making the panel visible does not by itself give the new size here: the tick follows it,
        // and the editor and its window are measured after that.
        ModulationManager::of (processor)->setModulationVisible (true);
        tick();
        EXPECT_EQ (e.getLocalBounds(), juce::Rectangle<int> (0, 0, 674, 332 + panelHeight + toolbarHeight))
            << "panel shown";
        EXPECT_EQ (window->getHeight(), 453);
        EXPECT_EQ (ModulationManager::of (processor)->getBounds(), e.getLocalBounds());
    }

    TEST_F (KestrumEditorTest, BindsEachControlToItsParameter)
    {
        auto& e = editor();

        // A control of any kind is reached through its CvParamControl base, whose owner gives the
        // component's name for the failure message.
        const std::pair<CvParamControl*, int> bindings[] = {
            { e.gainKnob.get(), P::outGainIndex },
            { e.mixKnob.get(), P::dryWetIndex },
            { e.thresholdKnob.get(), P::thresholdIndex },
            { e.ratioKnob.get(), P::ratioIndex },
            { e.attackKnob.get(), P::attackIndex },
            { e.releaseKnob.get(), P::releaseIndex },
            { e.lookaheadKnob.get(), P::lookaheadIndex },
            { e.kneeKnob.get(), P::kneeIndex },
            { e.colorKnob.get(), P::colourIndex },
            { e.filterKnob.get(), P::filterIndex },
            { e.analysisModeBox.get(), P::analysisModeIndex },
            { e.envelopeStyleBox.get(), P::envelopeStyleIndex },
            { e.inputSelector.get(), P::sidechainIndex },
            { e.colorModeBox.get(), P::colourModeIndex },
            { e.visualizerModeBox.get(), P::visualizerModeIndex },
            { e.expandSwitch.get(), P::expandIndex },
            { e.auditionSwitch.get(), P::auditionIndex },
            { e.agcSwitch.get(), P::agcIndex },
            { e.autoSwitch.get(), P::autoThresholdIndex },
            { e.peakSwitch.get(), P::peakIndex },
            { e.bypassSwitch.get(), P::bypassIndex },
        };

        for (const auto& [control, index] : bindings)
        {
            // Index and pointer are checked separately, since a control could carry the right
            // number and still be attached to another parameter object.
            EXPECT_EQ (control->parameterIndex, index) << control->owner->getName();
            EXPECT_EQ (control->parameter, &parameter (index)) << control->owner->getName();
        }

        EXPECT_TRUE (e.gainKnob->isBipolarDisplay());
        EXPECT_TRUE (e.filterKnob->isBipolarDisplay());
        EXPECT_FALSE (e.mixKnob->isBipolarDisplay());
        EXPECT_EQ (e.analysisModeBox->getItemText (5), "Tonalness");
        EXPECT_EQ (e.getLockSelector()->getNumGroups(), 8);

        // A knob turned by the user reaches its parameter; the parameter
        // reaches the knob at the next tick.
        e.thresholdKnob->setValue (0.5, juce::sendNotificationSync);
        // The notification was sent synchronously, so the parameter already has the value here,
        // without a tick.
        EXPECT_FLOAT_EQ (parameter (P::thresholdIndex).getValue(), 0.5f);
        parameter (P::ratioIndex).setValue (0.25f);
        tick();
        EXPECT_DOUBLE_EQ (e.ratioKnob->getValue(), 0.25);
    }

    TEST_F (KestrumEditorTest, AgcSwitchReadsTheMakeupGain)
    {
        // Small gains read with one decimal and larger ones as whole numbers with the rest cut
        // off: a gain of 5 is just under 14 dB and reads 13.
        EXPECT_EQ (Editor::makeupCaption (1.0), "AGC 0.0dB");
        EXPECT_EQ (Editor::makeupCaption (2.0), "AGC 6.0dB");
        EXPECT_EQ (Editor::makeupCaption (4.0), "AGC 11dB") << "11.99999999998, truncated";
        EXPECT_EQ (Editor::makeupCaption (5.0), "AGC 13dB");

        tick();
        EXPECT_EQ (editor().agcSwitch->getButtonText(), "AGC 0.0dB") << "a fresh instance: no make-up";

        // What the engine would add at -40 dB and 4:1, shown while AGC is off.
        parameter (P::thresholdIndex).setValue (0.5f);
        // This inverts a ratio law of 1 + 99 v^4: with v = (3 / 99)^0.25, about 0.417, the ratio
        // comes to 1 + 3 = 4.
        parameter (P::ratioIndex).setValue ((float) std::pow (3.0 / 99.0, 0.25));
        // A block is processed after the parameters are set and before the tick, so that the
        // caption reflects the new settings.
        play (1);
        tick();

        // 0.03^0.3 is about 0.349, so the gain is about 1 + 4 x 0.349 = 2.397, which reads as 7.6
        // dB. Comparing with makeupCaption checks the gain, and the literal text after it pins the
        // formatting as well.
        const auto gain = 1.0 + 8.0 * 0.5 * std::pow (0.03, 0.3);
        EXPECT_EQ (editor().agcSwitch->getButtonText(), Editor::makeupCaption (gain));
        EXPECT_EQ (editor().agcSwitch->getButtonText(), "AGC 7.6dB");
        EXPECT_FALSE (editor().agcSwitch->getToggleState());
    }

    // "6.00 ms", "180 ms", "-60.0 dB": whatever a knob reads stays inside its
    // ring, at every interface scale.
    TEST_F (KestrumEditorTest, KnobValuesStayInsideTheirRings)
    {
        // The count guards against a loop that checks nothing, for instance if the sliders were no
        // longer found by the cast. Ten is the number of knobs in the binding test's table, so a
        // new bound knob changes it.
        int knobs = 0;

        // Sliders of another type and knobs without a parameter are passed over, as they have no
        // value text to measure.
        for (auto* slider : editor().getSliders())
            if (auto* knob = dynamic_cast<CvLabeledSlider*> (slider); knob != nullptr && knob->parameter != nullptr)
            {
                auto* p = knob->parameter;
                CvCaptionFit::expectValuesInsideTheRing (
                    *knob, *knob->getParameterLabel(), [p] (float v) { return p->getText (v, 3); }, knob->getName());
                ++knobs;
            }

        EXPECT_EQ (knobs, 10);
    }

    TEST_F (KestrumEditorTest, PeakSwitchNamesTheDetection)
    {
        tick();
        EXPECT_EQ (editor().peakSwitch->getButtonText(), "RMS") << "a fresh instance";

        // The synchronous notification updates both caption and parameter before the call returns,
        // so no tick stands between the click and the checks.
        editor().peakSwitch->setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (editor().peakSwitch->getButtonText(), "Peak") << "at the click";
        EXPECT_EQ (parameter (P::peakIndex).getValue(), 1.0f);

        // Here the parameter changes behind the button's back, and the tick has to bring the
        // caption into line.
        parameter (P::peakIndex).setValue (0.0f);
        tick();
        EXPECT_EQ (editor().peakSwitch->getButtonText(), "RMS") << "automation";
    }

    TEST_F (KestrumEditorTest, ZoomChoiceShowsOnlyOverTheDisplay)
    {
        auto& e = editor();
        EXPECT_TRUE (e.visualizerModeBox->isVisible()) << "until the mouse first moves";

        // The event is handed straight to the editor with a position in its coordinates, so no
        // real mouse is involved.
        auto moveTo = [&e] (int x, int y) {
            e.mouseMove (ControlTestSupport::mouseEvent (e, {}, { (float) x, (float) y }));
        };

        struct Case
        {
            const char* where;
            int x, y;
            bool shown;
        };

        // Shown and hidden cases alternate up to the last, so a state that sticks is caught. The
        // last point lies on the zoom choice itself, at x 183 to 247 and y 49 to 73 inside the
        // display: it must stay visible there, or it would vanish as the mouse reached it.
        for (const auto& c : { Case { "visualiser", 100, 100, true }, Case { "gain knob", 620, 240, false },
                               Case { "input meter", 9, 200, true }, Case { "threshold knob", 390, 90, false },
                               Case { "output meter", 260, 60, true }, Case { "zoom choice", 200, 60, true } })
        {
            moveTo (c.x, c.y);
            EXPECT_EQ (e.visualizerModeBox->isVisible(), c.shown) << c.where;
            EXPECT_EQ (e.visualiser->isMouseOver(), c.shown) << c.where;
        }
    }

    TEST_F (KestrumEditorTest, DarkModeOptionSwitchesTheSkinWithinOneTick)
    {
        auto& e = editor();
        // The reference is taken once and used again after the skin changes, so the test also
        // requires the scheme object to be updated in place.
        auto& scheme = *processor.getColourScheme();
        // The first point lies left of the preset bar, which starts at x = 88. The second lies in
        // the gap between the knee knob, ending at y = 132, and the colour label, starting at y =
        // 188, so it shows the bare face.
        const juce::Point<int> inArtwork { 60, 25 }, onFace { 540, 170 };

        auto image = snapshot (e, "editor-dark");
        EXPECT_TRUE (near (image.getPixelAt (onFace.x, onFace.y), juce::Colour (0xff191919)));
        EXPECT_TRUE (near (image.getPixelAt (inArtwork.x, inArtwork.y), juce::Colours::white)) << "artwork, dark";
        EXPECT_EQ (scheme.getAccentColour(), juce::Colour (0xff00bfff));
        EXPECT_EQ (e.logo->getLogoColour(), juce::Colour (0xfffefefe));

        // Changing the option's value notifies nobody here; the tick that follows picks it up and
        // changes the scheme, logo and preset bar together.
        processor.getDarkModeOption()->value = 0.0f;
        tick();
        EXPECT_FALSE (e.isDarkSkin());
        EXPECT_EQ (scheme.getBackgroundColour(), juce::Colours::white);
        EXPECT_EQ (scheme.getSecondaryColour(), juce::Colour (0xff808080));
        EXPECT_EQ (e.logo->getLogoColour(), juce::Colours::black);
        EXPECT_EQ (e.presetBar->getTextColour(), juce::Colours::black);

        image = snapshot (e, "editor-light");
        EXPECT_TRUE (near (image.getPixelAt (onFace.x, onFace.y), juce::Colours::white));
        EXPECT_TRUE (near (image.getPixelAt (inArtwork.x, inArtwork.y), juce::Colours::black)) << "artwork, light";
        // The display ends at y = 278 and the row of boxes starts at 284, so y = 280 falls on the
        // face between them.
        EXPECT_TRUE (near (image.getPixelAt (30, 280), juce::Colours::white)) << "below the display";

        processor.getDarkModeOption()->value = 1.0f;
        tick();
        image = snapshot (e, "editor-dark-again");
        EXPECT_TRUE (near (image.getPixelAt (inArtwork.x, inArtwork.y), juce::Colours::white)) << "and back";
    }

    TEST_F (KestrumEditorTest, TimerCarriesTheInputLevelsToMetersAndSelector)
    {
        // A mono input into two outputs, with a stereo sidechain.
        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        // The layout is changed before play prepares the processor. If it were refused, the
        // channel counts below would mean nothing, so the test stops here.
        ASSERT_TRUE (processor.setBusesLayout (layout));
        play (2);
        tick();

        auto& e = editor();
        EXPECT_FALSE (e.inputMeter->isStereo());
        EXPECT_TRUE (e.outputMeter->isStereo());
        EXPECT_EQ (e.inputSelector->getMainChannelCount(), 1);
        EXPECT_EQ (e.inputSelector->getSidechainChannelCount(), 2);
        EXPECT_TRUE (e.inputSelector->isItemEnabled (2)) << "the layout has a sidechain bus";

        const auto rms = processor.getInputMeterState().rmsLevels;
        // A sine of amplitude 0.5 has an RMS of about 0.354. Requiring more than 0.3 makes sure
        // the comparison for the main input is not between two silent values.
        EXPECT_GT (rms[0], 0.3f);
        EXPECT_FLOAT_EQ (e.inputSelector->getMeter (0).getLevel(), CvSidechainComboBox::levelForRms (rms[0]));
        // Meters are numbered straight through the channels: 0 is the mono input, 1 and 2 are the
        // sidechain's pair.
        EXPECT_FLOAT_EQ (e.inputSelector->getMeter (2).getLevel(), CvSidechainComboBox::levelForRms (rms[2]));

        // The test occupies the message thread, so pending messages and timers get their turn only
        // while this loop runs.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        EXPECT_TRUE (e.inputSelector->getMeter (0).isVisible()) << "\"Input\" shows the one main channel";
        EXPECT_FALSE (e.inputSelector->getMeter (1).isVisible());

        // Item ids count from 1, so id 2 is the second choice, which is 1.0 on the parameter's 0
        // to 1 range. The meters change over within this call, without a tick.
        e.inputSelector->setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (parameter (P::sidechainIndex).getValue(), 1.0f) << "the choice reaches its parameter";
        EXPECT_FALSE (e.inputSelector->getMeter (0).isVisible());
        EXPECT_TRUE (e.inputSelector->getMeter (1).isVisible()) << "\"Sidechain\" shows both of its channels";
        EXPECT_TRUE (e.inputSelector->getMeter (2).isVisible());
    }

    TEST_F (KestrumEditorTest, TimerFeedsTheVisualiser)
    {
        auto& e = editor();
        auto& visualiser = *e.visualiser;

        play (1);
        tick();
        EXPECT_FALSE (visualiser.isIdle()) << "a block just now";
        EXPECT_EQ (visualiser.getZoom(), 1.0f);

        // The top of the range picks the last of four zoom items, item 3, which is zoom 5. The
        // settings below it all wait for the single tick that follows.
        parameter (P::visualizerModeIndex).setValue (1.0f);
        parameter (P::autoThresholdIndex).setValue (1.0f);
        parameter (P::thresholdIndex).setValue (0.75f);
        parameter (P::kneeIndex).setValue (0.5f);
        parameter (P::expandIndex).setValue (1.0f);
        processor.getEnableDisplayOption()->value = 0.0f;
        tick();

        EXPECT_EQ (visualiser.getZoom(), 5.0f) << "\"16dB\"";
        EXPECT_EQ (e.inputMeter->getZoom(), 5.0f);
        EXPECT_EQ (e.outputMeter->getZoom(), 5.0f);
        EXPECT_TRUE (visualiser.isAutoThreshold());
        EXPECT_FALSE (visualiser.isDisplayEnabled());

        const auto shown = visualiser.getDisplayParameters();
        EXPECT_FLOAT_EQ (shown.threshold, 0.75f);
        // With no modulation applied, the modulated threshold equals the one that was set.
        EXPECT_FLOAT_EQ (shown.modulatedThreshold, 0.75f);
        EXPECT_FLOAT_EQ (shown.kneeDb, 9.0f) << "72 x 0.5^3";
        EXPECT_FLOAT_EQ (shown.ratio, 1.0f);
        EXPECT_TRUE (shown.expand);
        EXPECT_FALSE (shown.audition);

        // Each zoom divides the 80 dB scale: 1, 2, 3.33 and 5 leave 80, 40, 24 and 16 dB. The
        // comparison is exact, so the table has to hold the very same float values.
        for (const auto& [item, zoom] :
             { std::pair<int, float> { 0, 1.0f }, { 1, 2.0f }, { 2, 3.3333333f }, { 3, 5.0f } })
            EXPECT_EQ (Editor::zoomForVisualizerMode (item), zoom) << "item " << item;

        // The sleep outlasts the 200 ms limit with a margin of 50 ms. Idleness is judged at the
        // tick, so the tick must come after it.
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
        tick();
        EXPECT_TRUE (visualiser.isIdle()) << "no block for more than 200 ms";
    }

    // Closing while audio runs: the displays' timers stop before anything
    // they read goes, and nothing on the audio thread touches the editor.
    TEST_F (KestrumEditorTest, ClosesAndReopensWhileAudioRuns)
    {
        // Four input channels and two outputs share one buffer, which is why the audio thread's
        // block has four channels.
        processor.setPlayConfigDetails (4, 2, 48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };

        // The thread borrows the processor, stop and blocks by reference, so it must be joined
        // before this scope ends. An early return from the loop below would destroy a joinable
        // thread and terminate the process, so the loop uses no fatal assertions.
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> block (4, 256);
                juce::MidiBuffer midi;
                juce::Random random (1);

                while (! stop)
                {
                    for (int c = 0; c < 4; ++c)
                        for (int i = 0; i < 256; ++i)
                            block.setSample (c, i, random.nextFloat() - 0.5f);

                    processor.processBlock (block, midi);
                    ++blocks;
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });

        for (int i = 0; i < 6; ++i)
        {
            // The new editor is created before reset deletes the old one, so on the first pass two
            // exist for a moment. Later passes start with an empty window.
            window.reset (dynamic_cast<CvPluginEditorWindow*> (processor.createEditor()));
            parameter (P::thresholdIndex).setValueNotifyingHost ((float) i / 6.0f);
            // The open time grows from 40 to 90 ms, so that each close falls at a different point
            // of the timers' cycles.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40 + 10 * i);
            window.reset();
        }

        stop = true;
        audio.join();
        // More blocks than window cycles shows that the audio thread was really running and not
        // starved.
        EXPECT_GT (blocks.load(), 6);
    }
}
