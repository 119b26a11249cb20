// Pop-up menus grow with the interface scale once: a menu shown at 150 % is
// one and a half times the size it has at 100 %, the way the editor is.

#include "framework/editor/CvHvToolbar.h"
#include "modulation/ModulationComponent.h"
#include "modulation/ModulationController.h"
#include "tests/framework/editor/EditorTestFixture.h"

#include <cmath>
#include <functional>

namespace
{
    bool haveDisplay()
    {
        return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
    }

    struct PopupMenuScaleTest : public EditorTest
    {
        ~PopupMenuScaleTest() override { closeMenus(); }

        // The menu window that opens: its bounds on the screen and the height
        // its item text has there (the look's menu font, scaled with the
        // window). Empty bounds when no menu opens.
        struct ShownMenu
        {
            juce::Rectangle<int> bounds;
            float textHeight = 0.0f;
        };

        ShownMenu showMenu (const std::function<void()>& show)
        {
            closeMenus();
            show();

            auto* menu = juce::Component::getCurrentlyModalComponent();

            if (menu == nullptr || ! menu->isOnDesktop() || menu == window.get())
                return {};

            return { menu->getScreenBounds(),
                     menu->getLookAndFeel().getPopupMenuFont().getHeight() * menu->getDesktopScaleFactor() };
        }

        static void closeMenus()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        // A right-button press in the middle of a slot, as the mouse makes it.
        static void rightClick (ModulationComponent& slot)
        {
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            const auto centre = slot.getLocalBounds().getCentre().toFloat();
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent press (
                source, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                juce::MouseInputSource::defaultTiltY, &slot, &slot, now, centre, now, 1, false);
            slot.mouseDown (press);
        }
    };

    TEST_F (PopupMenuScaleTest, MenusAreTheirFullSizeTimesTheScale)
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display (run under xvfb-run)";

        struct Menu
        {
            const char* name;
            std::function<void (PopupMenuScaleTest&)> show;
        };

        const Menu menus[] = {
            { "preset menu",
              [] (PopupMenuScaleTest& t)
              {
                  auto& bar = *t.editor().presetBar;
                  bar.buttonClicked (&bar.getButton (CvPresetMenu::presetSelectionButton));
              } },
            { "choice list", [] (PopupMenuScaleTest& t) { t.editor().modeBox.showPopup(); } },
            { "toolbar menu",
              [] (PopupMenuScaleTest& t)
              {
                  auto& toolbar = *t.editor().getToolbar();
                  toolbar.buttonClicked (&toolbar.getMenuButton());
              } },
            { "modulator type list",
              [] (PopupMenuScaleTest& t) { t.manager().getSlot (0)->getController()->getTypeBox().showPopup(); } },
            { "modulator slot menu", [] (PopupMenuScaleTest& t) { rightClick (*t.manager().getSlot (0)); } },
        };

        // "InterfaceSize" steps of a quarter: 0 is 100 %, 2 is 150 %, 4 is 200 %.
        const std::pair<float, float> scales[] = { { 0.0f, 1.0f }, { 2.0f, 1.5f }, { 4.0f, 2.0f } };

        for (const auto& menu : menus)
        {
            ShownMenu full;

            for (const auto& [option, scale] : scales)
            {
                SCOPED_TRACE (juce::String (menu.name) + " at " + juce::String (scale * 100.0f) + " %");
                setScaleOption (option);
                open();

                if (manager().getNumSlots() == 0)
                    manager().addModulator();

                ASSERT_FLOAT_EQ (editor().getEffectiveScale(), scale);

                const auto shown = showMenu ([&] { menu.show (*this); });
                ASSERT_FALSE (shown.bounds.isEmpty()) << "no menu opened";

                if (scale == 1.0f)
                {
                    full = shown;
                    continue;
                }

                // Each side is the 100 % side times the scale, give or take
                // the rounding of the menu's border and items; so is the text.
                const auto against = shown.bounds.toString() + " against " + full.bounds.toString();
                EXPECT_NEAR (shown.bounds.getWidth(), full.bounds.getWidth() * scale, 2.0f + scale) << against;
                EXPECT_NEAR (shown.bounds.getHeight(), full.bounds.getHeight() * scale, 2.0f + scale) << against;
                EXPECT_NEAR (shown.textHeight, full.textHeight * scale, 0.01f) << "item text";
                closeMenus();
            }

            closeMenus();
        }
    }
}
