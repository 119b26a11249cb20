#include "tests/modulation/ModulationTestProduct.h"

#include "modulation/ModulationHeader.h"
#include "modulation/ModulationViewport.h"
#include "modulation/SineModulator.h"

#include <gtest/gtest.h>

namespace
{
    // An editor-sized parent with the product's two controls, each carrying
    // its parameter's socket, and the modulation panel over the whole area.
    struct ModulationPanel : public ::testing::Test
    {
        ModulationPanel()
        {
            editor.setBounds (0, 0, 800, 600);
            editor.setVisible (true);
            mixControl.setBounds (100, 100, 64, 64);
            levelControl.setBounds (300, 60, 24, 24);

            for (auto* control : {&mixControl, &levelControl})
                editor.addAndMakeVisible (*control);

            mixControl.addChildComponent (*product.mix().getInputPin());
            product.mix().getInputPin()->setTopLeftPosition (24, 48);
            levelControl.addChildComponent (*product.level().getInputPin());
            product.level().getInputPin()->setTopLeftPosition (4, 4);

            editor.addAndMakeVisible (manager);
            manager.setBounds (editor.getLocalBounds());
        }

        ~ModulationPanel() override { editor.removeAllChildren(); }

        void show()
        {
            manager.setModulationVisible (true);
            manager.updateLayout (true);
        }

        ModulationTestProduct product;
        ModulationManager& manager = product.manager();
        juce::Component editor, mixControl, levelControl;
    };

    TEST_F (ModulationPanel, SlotsSitSideBySideInTheirColours)
    {
        manager.addModulator();
        rack::setType (manager, 1, ModulatorTypes::square);
        show();

        int x = 5;

        for (int i = 0; i < 3; ++i)
        {
            auto& slot = rack::slot (manager, i);
            EXPECT_EQ (slot.getPosition(), juce::Point<int> (x, 5)) << "slot " << i;
            EXPECT_EQ (slot.getIndex(), i);
            x += slot.getWidth() + 5;
        }

        EXPECT_EQ (manager.getSlotRow().getWidth(), x);
        EXPECT_EQ (manager.getSlotRow().getHeight(), 89);
        EXPECT_GT (rack::slot (manager, 1).getWidth(), rack::slot (manager, 0).getWidth())
            << "square has one more knob";

        for (int i = 0; i < 6; ++i)
            manager.addModulator();

        const float hues[] = {0, 180, 20, 200, 40, 220};

        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (rack::slot (manager, i).getColour().getHue() * 360.0f, hues[i], 0.01) << "slot " << i;

        const auto formerSecond = manager.getSlot (1);
        manager.removeModulator (manager.getSlot (0));
        EXPECT_EQ (manager.getSlot (0), formerSecond);
        EXPECT_NEAR (formerSecond->getColour().getHue(), 0.0f, 1e-4) << "the colour follows the position";
    }

    TEST_F (ModulationPanel, HeaderAndRowAlongTheBottom)
    {
        manager.updateLayout (true);
        EXPECT_FALSE (manager.getViewport()->isVisible());
        EXPECT_FALSE (product.mix().getInputPin()->isVisible()) << "hidden panel, hidden sockets";
        EXPECT_EQ (manager.getHeader()->getBounds(), juce::Rectangle<int> (0, 600 - 24 - 20, 800, 20));
        EXPECT_FALSE (manager.hitTest (400, 520)) << "clicks in the empty strip reach the editor";
        EXPECT_FALSE (manager.hitTest (120, 120));

        show();
        EXPECT_EQ (manager.getViewport()->getBounds(), juce::Rectangle<int> (0, 600 - 97 - 24, 800, 97));
        EXPECT_EQ (manager.getHeader()->getBounds(), juce::Rectangle<int> (0, 600 - 97 - 24 - 20, 800, 20));
        EXPECT_TRUE (manager.hitTest (400, 520));
        EXPECT_TRUE (manager.hitTest (10, 462)) << "the header's button";
        EXPECT_FALSE (manager.hitTest (120, 120)) << "controls above the panel stay reachable";
        EXPECT_TRUE (product.mix().getInputPin()->isVisible());

        product.level().getInputPin()->hiddenByControl = true;
        manager.updateLayout (true);
        EXPECT_FALSE (product.level().getInputPin()->isVisible()) << "a hidden control keeps its socket hidden";
    }

    TEST_F (ModulationPanel, BadgesSitOnTheirControls)
    {
        show();
        manager.addAutomationBadge (&levelControl, 3);
        manager.addAutomationBadge (&mixControl, 0);

        const auto& badges = manager.getAutomationBadges();
        ASSERT_EQ (badges.size(), 2);
        EXPECT_EQ (manager.getBadgePosition (*badges[0]), std::optional<juce::Point<int>> ({300 - 4, 60 - 8}))
            << "a 24 px control: 4 px left of and 8 px above its corner";
        EXPECT_EQ (manager.getBadgePosition (*badges[1]),
                   std::optional<juce::Point<int>> ({100 - 8 + 32, 100 - 8 + 32}))
            << "a knob: centred";

        levelControl.setVisible (false);
        EXPECT_FALSE (manager.getBadgePosition (*badges[0]).has_value());

        manager.addAutomationBadge (&mixControl, 5);
        EXPECT_EQ (badges.size(), 2) << "one badge per control";
        manager.removeAutomationBadge (&mixControl);
        EXPECT_EQ (badges.size(), 1);
    }

    TEST_F (ModulationPanel, ResetGivesTwoEmptySineSlots)
    {
        manager.addModulator();
        rack::setType (manager, 0, ModulatorTypes::macro);
        rack::cable (manager, rack::outputPin (manager, 0, 0), product.mix().getInputPin());
        manager.setMuted (true);
        show();

        manager.resetToDefault();

        EXPECT_EQ (manager.getNumSlots(), 2);
        EXPECT_EQ (manager.getNumCables(), 0);
        EXPECT_EQ (product.mix().getInputPin()->getSources().size(), 0);
        EXPECT_TRUE (manager.isMuted()) << "reset keeps MUTE ALL";
        EXPECT_TRUE (manager.isModulationVisible());
        EXPECT_NE (dynamic_cast<SineModulator*> (&rack::modulator (manager, 0)), nullptr);
    }
} // namespace
