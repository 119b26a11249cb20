/*
 * Checks a modulator's knob, and its thin threshold variant, against everything wired to it: the
 * parameter, the socket, the labels and the automation slots. Most state sits in a Rack, which
 * holds a product, one modulator and the knobs a test adds, and the tests read results back from
 * the parameter, from the manager's socket and badge lists or from component bounds. Values enter
 * by two routes: a knob move goes to the parameter and on to its linked slot, while readState
 * takes a value and a link from XML and must leave knob and parameter agreeing.
 */
#include "framework/controls/AutomatableCvSlider.h"
#include "framework/controls/CvParameterLabel.h"
#include "framework/lookandfeel/CvColourScheme.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvParameterModulationAmp.h"
#include "framework/processor/CvParameterModulationFrequency.h"
#include "framework/processor/CvParameterModulationPhase.h"
#include "framework/processor/CvParameterModulationStepSequencerLength.h"
#include "modulation/ModulationManager.h"
#include "modulation/ModulationSlider.h"
#include "modulation/Modulator.h"
#include "modulation/PinComponent.h"
#include "tests/framework/processor/TestProduct.h"

#include <gtest/gtest.h>

namespace
{
    // The smallest modulator: the base's "AMP" knob and whatever a test adds.
    struct TestModulator : public Modulator
    {
        explicit TestModulator (ModulationManager* m)
            : Modulator (m, nullptr)
        {
        }
        juce::Image createIcon (juce::Colour) override { return {}; }
        float getNextValue (const ModulationContext*) override { return 0.0f; }
    };

    // A product with its manager and one modulator. Knobs outlive the
    // modulator, as a type's own knobs outlive the base's list of them.
    struct Rack
    {
        // Members are built in declaration order, so the product already exists when manager()
        // asks for its manager here.
        Rack()
            : modulator (std::make_unique<TestModulator> (&manager()))
        {
        }

        ModulationManager& manager() { return *ModulationManager::of (product); }

        // With registered false the knob gets a null modulator but still the manager, so a test
        // may destroy it while the modulator lives on. The returned reference survives later
        // calls: the vector owns pointers, and growing it moves those and not the knobs.
        ModulationSlider& add (const juce::String& name, float defaultValue, bool registered = true)
        {
            knobs.push_back (std::make_unique<ModulationSlider> (name, juce::String(), CvMappingCurves::passThrough,
                                                                 CvMappingCurves::passThrough, defaultValue, 50,
                                                                 registered ? modulator.get() : nullptr, &manager()));
            return *knobs.back();
        }

        // Declared first so that it is destroyed last: the modulator and the knobs were given the
        // manager reached through it.
        TestProduct product;
        std::vector<std::unique_ptr<ModulationSlider>> knobs;
        std::unique_ptr<TestModulator> modulator;
    };

    struct KindRow
    {
        const char* name;
        float givenDefault;
        // An instantiation of is<Kind>, so that a row can carry a type check as plain data.
        bool (*isExpectedKind) (CvParameter*);
        // Differs from givenDefault where the name brings a default of its own: FREQ is given 0.1
        // and starts at 0.3688, while LENGTH keeps its 0.4.
        float expectedDefault;
    };

    // Subclasses pass as well, and for CvParameter itself the cast comes down to a null check, so
    // the SMOOTH row asks only for a parameter to exist.
    template <typename Kind>
    bool is (CvParameter* parameter)
    {
        return dynamic_cast<Kind*> (parameter) != nullptr;
    }

    TEST (ModulationSlider, TheNameChoosesTheParameter)
    {
        // The first three rows give 0.1 and expect something else, so a parameter that simply took
        // the caller's default would fail there. The last three expect the given default back.
        const KindRow rows[] {
            { "FREQ", 0.1f, &is<CvParameterModulationFrequency>, 0.3688f },
            { "AMP", 0.1f, &is<CvParameterModulationAmp>, 0.625f },
            { "PHASE", 0.1f, &is<CvParameterModulationPhase>, 0.0f },
            { "LENGTH", 0.4f, &is<CvParameterModulationStepSequencerLength>, 0.4f },
            { "START", 0.2f, &is<CvParameterModulationStepSequencerLength>, 0.2f },
            { "SMOOTH", 0.2f, &is<CvParameter>, 0.2f },
        };

        for (const auto& row : rows)
        {
            // A fresh rack per row, so sockets and registrations from an earlier row cannot
            // satisfy this one.
            Rack rack;
            auto& manager = rack.manager();
            auto* knob = &rack.add (row.name, row.givenDefault);
            auto* parameter = knob->getParameter();

            EXPECT_TRUE (row.isExpectedKind (parameter)) << row.name;
            EXPECT_FLOAT_EQ (parameter->getValue(), row.expectedDefault) << row.name;
            // The knob must hold the parameter's float widened to double. For FREQ that is
            // 0.3688f, which differs from the double 0.3688 by far more than this macro tolerates.
            EXPECT_DOUBLE_EQ (knob->getKnob()->getValue(), (double) row.expectedDefault) << row.name << ": knob";
            EXPECT_EQ (parameter->xmlName, row.name) << row.name;
            EXPECT_FALSE (parameter->isAutomatable()) << row.name << ": never a host parameter";
            EXPECT_EQ (parameter->control, knob->getKnob()) << row.name;

            auto* pin = PinComponent::of (parameter->getInputPin());
            // The lines below dereference the pin, so a null one has to stop here. ASSERT leaves
            // the whole test, not just this row.
            ASSERT_NE (pin, nullptr) << row.name;
            EXPECT_TRUE (pin->isModulatorControl) << row.name;
            EXPECT_EQ (pin->key, row.name) << row.name;
            EXPECT_EQ (pin->getParentComponent(), knob->getKnob()) << row.name << ": the knob shows the socket";
            EXPECT_TRUE (manager.getSockets().contains (pin)) << row.name;
            EXPECT_TRUE (rack.modulator->getSliders().contains (knob)) << row.name << ": registered";
        }
    }

    TEST (ModulationSlider, LaysOutNameKnobAndValueInAColumn)
    {
        Rack rack;
        auto* knob = &rack.add ("SMOOTH", 0.2f);

        EXPECT_EQ (knob->getBounds().getWidth(), 50);
        EXPECT_EQ (knob->getBounds().getHeight(), 83);
        // The parts stack without gaps: the name ends at 3 + 10 = 13, where the knob starts, and
        // the knob ends at 13 + 35 = 48, where the value starts.
        EXPECT_EQ (knob->getNameLabel()->getBounds(), juce::Rectangle<int> (3, 3, 44, 10));
        EXPECT_EQ (knob->getKnob()->getBounds(), juce::Rectangle<int> (7, 13, 35, 35));
        EXPECT_EQ (knob->getValueLabel()->getBounds(), juce::Rectangle<int> (2, 48, 44, 10));
        // These bounds are relative to the knob, the socket's parent. 19 + 16 = 35 puts it on the
        // knob's bottom edge, and 9 centres it to within a pixel.
        EXPECT_EQ (PinComponent::of (knob->getParameter()->getInputPin())->getBounds(),
                   juce::Rectangle<int> (9, 19, 16, 16));
        EXPECT_EQ (knob->getValueLabel()->getText(), knob->getParameter()->getCurrentText (3));
        EXPECT_FALSE (knob->getInitialLabel()->isVisible());
        EXPECT_FLOAT_EQ ((float) knob->getKnob()->getDoubleClickReturnValue(), 0.2f);
    }

    // Minimized, the column keeps only its socket, at its left edge, and the
    // name's first letter.
    TEST (ModulationSlider, MinimizingMovesTheSocketIntoTheColumnAndBack)
    {
        Rack rack;
        auto* knob = &rack.add ("SMOOTH", 0.2f);
        auto* pin = PinComponent::of (knob->getParameter()->getInputPin());
        // Shown beforehand, so that the visibility check after minimizing proves the change of
        // parent did not hide it.
        pin->setVisible (true);

        knob->setMinimized (true);

        EXPECT_EQ (knob->getWidth(), 14);
        EXPECT_EQ (knob->getHeight(), 83);
        EXPECT_EQ (pin->getParentComponent(), knob);
        // The socket keeps its height on screen while its parent changes: it was at 19 inside a
        // knob at 13, and 13 + 19 = 32 in the column.
        EXPECT_EQ (pin->getPosition(), juce::Point<int> (0, 32));
        EXPECT_TRUE (pin->isVisible());
        EXPECT_FALSE (knob->getKnob()->isVisible());
        EXPECT_FALSE (knob->getNameLabel()->isVisible());
        EXPECT_FALSE (knob->getValueLabel()->isVisible());
        EXPECT_TRUE (knob->getInitialLabel()->isVisible());
        EXPECT_EQ (knob->getInitialLabel()->getText(), "S");
        // The letter ends at 24 + 8 = 32, right above the socket. Its box runs from -4 to 20 and
        // so is deliberately wider than the 14 pixel column.
        EXPECT_EQ (knob->getInitialLabel()->getBounds(), juce::Rectangle<int> (-4, 24, 24, 8));

        // Going back must undo the new parent as well as the sizes, since 9, 19 is a position
        // inside the knob again.
        knob->setMinimized (false);

        EXPECT_EQ (knob->getWidth(), 50);
        EXPECT_EQ (pin->getParentComponent(), knob->getKnob());
        EXPECT_EQ (pin->getPosition(), juce::Point<int> (9, 19));
        EXPECT_TRUE (knob->getKnob()->isVisible());
        EXPECT_TRUE (knob->getValueLabel()->isVisible());
        EXPECT_FALSE (knob->getInitialLabel()->isVisible());
    }

    TEST (ModulationSlider, AKnobMoveSetsTheParameterTheTextAndTheLinkedSlot)
    {
        Rack rack;
        auto* knob = &rack.add ("FREQ", 0.3688f);
        auto* parameter = knob->getParameter();
        // Linked before the move, as the slot is expected to receive the value through that move.
        ASSERT_TRUE (rack.manager().linkToAutomationSlot (parameter, 4));

        // The synchronous notification runs the listeners inside this call, so the checks need no
        // message loop. A juce::Slider notifies only on a change, and 0.8 differs from the
        // starting 0.3688.
        knob->getKnob()->setValue (0.8, juce::sendNotificationSync);

        EXPECT_FLOAT_EQ (parameter->getValue(), 0.8f);
        EXPECT_EQ (knob->getValueLabel()->getText(), parameter->getCurrentText (3));
        EXPECT_FLOAT_EQ (rack.product.getModulationParameter (4)->getValue(), 0.8f) << "the host hears it on the slot";
    }

    struct ReadRow
    {
        const char* name;
        const char* xml;
        float expectedValue;
        // -1 stands for no link.
        int expectedSlot;
    };

    TEST (ModulationSlider, ReadsItsValueAndLinkByName)
    {
        // In the first row PHASE comes before SMOOTH, so taking the first entry instead of the
        // matching one would read 0.9. The wrapping index is 2^32 + 3: cut to 32 bits it would
        // become 3, a slot that does exist, yet no link may result.
        const ReadRow rows[] {
            { "value", R"(<sliders><slider name="PHASE" value="0.9"/><slider name="SMOOTH" value="0.25"/></sliders>)",
              0.25f, -1 },
            { "no entry of this name", R"(<sliders><slider name="PHASE" value="0.9"/></sliders>)", 0.2f, -1 },
            { "no value, but a link", R"(<sliders><slider name="SMOOTH" automationIndex="3"/></sliders>)", 0.2f, 3 },
            { "value and link", R"(<sliders><slider name="SMOOTH" value="0.7" automationIndex="15"/></sliders>)", 0.7f,
              15 },
            { "slot 16 does not exist", R"(<sliders><slider name="SMOOTH" automationIndex="16"/></sliders>)", 0.2f,
              -1 },
            { "a wrapping index links nothing",
              R"(<sliders><slider name="SMOOTH" automationIndex="4294967299"/></sliders>)", 0.2f, -1 },
            { "a value that is not a number is ignored", R"(<sliders><slider name="SMOOTH" value="nan"/></sliders>)",
              0.2f, -1 },
            { "values are clamped", R"(<sliders><slider name="SMOOTH" value="7"/></sliders>)", 1.0f, -1 },
        };

        for (const auto& row : rows)
        {
            Rack rack;
            auto& manager = rack.manager();
            auto* smooth = &rack.add ("SMOOTH", 0.2f);
            // A second knob whose name appears in some rows with 0.9. Only smooth reads the XML,
            // so this one has to stay at 0.
            auto* phase = &rack.add ("PHASE", 0.0f);
            auto* parameter = smooth->getParameter();

            // The parsed tree is a temporary that dies at the end of this statement, so the checks
            // below see only what the knob took from it.
            smooth->readState (*juce::parseXML (row.xml));

            EXPECT_FLOAT_EQ (parameter->getValue(), row.expectedValue) << row.name;
            EXPECT_FLOAT_EQ ((float) smooth->getKnob()->getValue(), row.expectedValue) << row.name << ": knob";
            EXPECT_FLOAT_EQ (phase->getParameter()->getValue(), 0.0f) << row.name << ": other knobs untouched";

            const auto* slot = parameter->modulationSlot;
            EXPECT_EQ (slot != nullptr ? slot->slotIndex : -1, row.expectedSlot) << row.name;

            // A badge on the right slot adds 1 and one on a wrong slot adds 100, so a sum of 1
            // means exactly one badge, and the right one. A correct badge plus a stray one would
            // give 101. With no link expected, the sum has to be 0.
            int badges = 0;

            for (auto* badge : manager.getAutomationBadges())
                if (badge->control == smooth->getKnob())
                    badges += badge->slotIndex == row.expectedSlot ? 1 : 100;

            EXPECT_EQ (badges, row.expectedSlot >= 0 ? 1 : 0) << row.name << ": badge";
        }
    }

    TEST (ModulationSlider, DeletingALinkedKnobRemovesItsBadgeAndLink)
    {
        Rack rack;
        auto& manager = rack.manager();
        // Left unregistered because the knob is destroyed before the modulator, whose list should
        // not be holding it then.
        rack.add ("FREQ", 0.3688f, false);
        // A reference to the owning pointer itself, so that reset() below destroys the knob and
        // leaves an empty entry in the vector.
        auto& knob = rack.knobs.back();
        knob->readState (*juce::parseXML (R"(<sliders><slider name="FREQ" automationIndex="2"/></sliders>)"));
        // Without a badge to begin with, finding none after the deletion would prove nothing.
        ASSERT_EQ (manager.getAutomationBadges().size(), 1);
        // Fetched while the parameter is alive. After reset() it serves only as an address to look
        // up and must not be dereferenced.
        auto* pin = PinComponent::of (knob->getParameter()->getInputPin());

        knob.reset();

        EXPECT_EQ (manager.getAutomationBadges().size(), 0);
        EXPECT_EQ (rack.product.getModulationParameter (2)->linkedParameters.size(), 0);
        EXPECT_FALSE (manager.getSockets().contains (pin)) << "the socket went with its parameter";
    }

    TEST (ModulationSlider, LabelsTakeTheSchemesTextColour)
    {
        Rack rack;
        auto* knob = &rack.add ("SMOOTH", 0.2f);
        CvColourScheme scheme;
        scheme.colours[CvColourScheme::text] = juce::Colour (0xffabcdef);

        // The labels start out in another colour, so the matches below can only come from
        // applyColourScheme.
        EXPECT_EQ (knob->getNameLabel()->findColour (juce::Label::textColourId), juce::Colours::black);

        knob->applyColourScheme (&scheme);

        // The cast gives the braced list a single pointer type, which the loop needs to deduce the
        // list's type.
        for (auto* label :
             { knob->getNameLabel(), knob->getInitialLabel(), static_cast<juce::Label*> (knob->getValueLabel()) })
        {
            EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xffabcdefu) << label->getName();
            EXPECT_EQ (label->findColour (juce::Label::textWhenEditingColourId).getARGB(), 0xffabcdefu)
                << label->getName();
        }
    }

    TEST (ModulationThreshSlider, IsAThinBarWithItsSocketOutside)
    {
        Rack rack;
        // Declared after the rack and therefore destroyed before it, while the manager still
        // exists. It belongs to no modulator.
        ModulationThreshSlider thresh ("THRESH", "", nullptr, &rack.manager());
        auto* pin = PinComponent::of (thresh.getParameter()->getInputPin());

        EXPECT_EQ (thresh.getWidth(), 10);
        EXPECT_EQ (thresh.getHeight(), 50);
        EXPECT_EQ (thresh.getKnob()->getBounds(), juce::Rectangle<int> (0, 0, 10, 50));
        EXPECT_EQ (thresh.getKnob()->getSliderStyle(), juce::Slider::LinearBarVertical);
        EXPECT_EQ (pin->getPosition(), juce::Point<int> (-6, 40));
        // Both labels exist but have no parent, so neither takes room beside the bar, which fills
        // the whole component.
        EXPECT_EQ (thresh.getValueLabel()->getParentComponent(), nullptr);
        EXPECT_EQ (thresh.getNameLabel()->getParentComponent(), nullptr);
        // No default is passed to the constructor above, so 0.5 is the slider's own.
        EXPECT_FLOAT_EQ (thresh.getParameter()->getValue(), 0.5f);
    }
}
