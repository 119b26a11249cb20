// The framework against its own interfaces of the modulation system, with
// none of the modulation system linked: what the processor, a parameter and
// the editor base ask of a manager, a socket and a panel, the small
// implementations below answer and record.
#include "framework/controls/CvModulationPanel.h"
#include "framework/editor/CvPluginEditor.h"
#include "framework/editor/CvPluginEditorWindow.h"
#include "framework/lookandfeel/CvFonts.h"
#include "framework/processor/CvBaseOptions.h"
#include "framework/processor/CvMappingCurves.h"
#include "framework/processor/CvModulationManager.h"
#include "framework/processor/CvModulationSocket.h"
#include "framework/processor/CvParameter.h"
#include "framework/processor/CvPluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Tests write value and enabled directly, and the two store getters hand out references to
    // those same atomics. A parameter that keeps such a reference sees a write at once, but must
    // not read it after the socket is gone.
    class Socket : public juce::Component, public CvModulationSocket
    {
    public:
        Socket (juce::String keyToUse, float x, float y)
            : key (std::move (keyToUse)),
              placementX (x),
              placementY (y)
        {
            setSize (16, 16);
        }

        juce::Component& getComponent() noexcept override { return *this; }
        float getValue() const noexcept override { return value.load(); }
        bool isSocketEnabled() const noexcept override { return enabled.load(); }
        void setSocketEnabled (bool shouldBeEnabled) override { enabled.store (shouldBeEnabled); }
        const std::atomic<float>& getValueStore() const noexcept override { return value; }
        const std::atomic<bool>& getEnabledStore() const noexcept override { return enabled; }
        // The pointer is dropped, so writing value or enabled here bumps no change counter. A
        // reader that waited for the counter would miss the write.
        void setReadingChanges (std::atomic<std::uint32_t>*) noexcept override {}
        float getPlacementX() const noexcept override { return placementX; }
        float getPlacementY() const noexcept override { return placementY; }
        bool takeRefreshRequest() noexcept override { return false; }
        // Held without ownership: the socket neither deletes the area nor notices its deletion.
        void setHitArea (juce::Component* area) noexcept override { hitArea = area; }
        juce::Component* getHitArea() const noexcept override { return hitArea; }
        void setHiddenByControl (bool) noexcept override {}

        const juce::String key;
        const float placementX, placementY;
        std::atomic<float> value { 0.0f };
        std::atomic<bool> enabled { true };
        juce::Component* hitArea = nullptr;
    };

    // A manager that is its own panel, as the modulation system's is; it
    // notes what it was asked.
    class Manager : public juce::Component, public CvModulationManager, public CvModulationPanel
    {
    public:
        // The flag belongs to the caller and must outlive the manager, since the destructor writes
        // through it. Null is not accepted.
        explicit Manager (bool* deletedFlag)
            : deleted (deletedFlag)
        {
        }
        ~Manager() override { *deleted = true; }

        bool processSample (const ModulationContext* context) override { return processSamples (context, 1); }

        // Returns true only when the running total lands on a multiple of 4. From 2 passes a count
        // of 2 gives 4 and a tick, but from 3 a count of 2 gives 5 and steps over the tick unseen,
        // so a caller must cut its runs at getPassesUntilTick.
        bool processSamples (const ModulationContext*, int count) override
        {
            passes += count;
            return passes % passesPerTick == 0;
        }

        // Between 1 and 4: 4 passes at a total of 0 or 4, 3 at a total of 5. It is never 0, so a
        // caller cutting runs to it makes progress each time.
        int getPassesUntilTick() const noexcept override { return passesPerTick - passes % passesPerTick; }
        bool readsContext() const noexcept override { return false; }
        void resetModulators() override {}
        void setTempo (float) override {}
        juce::CriticalSection& getStructureLock() noexcept override { return lock; }

        // The caller owns the socket. The manager keeps a plain pointer for the tests to reach it
        // by, and nothing removes that pointer when the owner deletes the socket.
        std::unique_ptr<CvModulationSocket> createInputSocket (const juce::String& key, float x, float y) override
        {
            auto socket = std::make_unique<Socket> (key, x, y);
            // Noted before the return, which moves the pointer out of the local variable.
            sockets.push_back (socket.get());
            return socket;
        }

        // The empty child is the mark readState looks for, so a state that has been through both
        // is logged as "read rack" and one without the child as "read".
        void writeState (juce::XmlElement& state) override { state.createNewChildElement ("modulation"); }
        void setPendingState (const juce::XmlElement&) override { calls.add ("pending"); }
        void clearPendingState() override { calls.add ("cleared"); }
        void readState (const juce::XmlElement& state) override
        {
            calls.add (state.getChildByName ("modulation") != nullptr ? "read rack" : "read");
        }
        void resetToDefault() override { calls.add ("reset"); }
        void updateLayout (bool force) override { calls.add (force ? "layout forced" : "layout"); }
        void setColourScheme (CvColourScheme* scheme) noexcept override { colourScheme = scheme; }
        // Panel, component and manager are one object, so the editor tests can ask the manager
        // itself for its parent and bounds.
        CvModulationPanel& getPanel() noexcept override { return *this; }

        juce::Component& getComponent() noexcept override { return *this; }
        bool isModulationVisible() const noexcept override { return visible; }
        int getPanelHeight() const override { return panelHeight; }
        void refreshControls() override {}
        void setInterfaceScale (float) noexcept override {}
        void applyColourScheme() override {}
        void setTypeface (const juce::Font&, float) override {}
        // Starts out true, so a false left behind by a closing editor would show in the last test.
        void setShownOnScreen (bool shown) override { shownOnScreen = shown; }
        void recordRightClick (CvParameter*) override {}
        void removeAutomationBadge (juce::Component*) override {}
        void restoreAutomationLink (CvParameter*, const juce::XmlElement&) override {}

        static constexpr int passesPerTick = 4;
        static constexpr int panelHeight = 77;

        bool* const deleted;
        juce::CriticalSection lock;
        std::vector<Socket*> sockets;
        juce::StringArray calls;
        CvColourScheme* colourScheme = nullptr;
        int passes = 0;
        bool visible = false;
        bool shownOnScreen = true;
    };

    // One bar bound to the product's parameter.
    const CvFace& barFace()
    {
        // Built on the first call and kept to the end of the program, so the reference passed to
        // each Editor stays valid however often editors open and close.
        static const CvFace face {
            { { CvFace::Kind::bar, "Amount", 0, { 10, 10, 120, 20 }, "", nullptr, 0 } },
            {},
            CvLockSelector::Layout::growing,
            CvCredits::Layout::full,
            200,
            100,
            {},
            0,
            { { 0xff191919, 0xffff3f80, 0xfffefefe, 0xff858585 },
              { 0xffffffff, 0xffffc0cb, 0xff000000, 0xff808080 },
              CvFonts::getFuturaTypeface,
              1.0f,
              1.0f,
              1.0f,
              1.0f,
              1.0f,
              false },
        };
        return face;
    }

    class Editor : public CvPluginEditor
    {
    public:
        explicit Editor (CvPluginProcessor& owner)
            : CvPluginEditor (owner, barFace())
        {
            buildFace (nullptr);
            openFace();
        }

        // Runs while the Editor part still exists, ahead of the base destructor.
        ~Editor() override { releaseFace(); }
    };

    class Product : public CvPluginProcessor
    {
    public:
        explicit Product (bool* managerDeleted)
            : CvPluginProcessor (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
            // The manager has to exist before the calls below, because createParameters passes it
            // to createInputPin. Those calls are made from this body, where virtual calls reach
            // Product's overrides; from the base constructor they would not.
            modulationManager = std::make_unique<Manager> (managerDeleted);
            setSettingsTag ("LAYERSSETTINGS");
            initialise();
            constructionFinished();
        }

        // Called in the most derived destructor, so it comes before the base and the manager it
        // holds are torn down.
        ~Product() override { lockMessageThreadForDestruction(); }

        const juce::String getName() const override { return "Corvane Layers"; }
        juce::AudioProcessorEditor* createEditor() override
        {
            return new CvPluginEditorWindow (*this, new Editor (*this));
        }
        void prepareToPlay (double sampleRate, int) override { setSharedSampleRate (sampleRate); }
        int getNumModulationParameters() override { return 2; }
        // Only counts. Construction may already have raised the count, so the tests compare
        // differences.
        void updateParameters() override { ++readings; }

        void createParameters() override
        {
            // With passThrough in both directions a normalised value and its scaled value are the
            // same number, which lets the tests state their expectations directly on the 0 to 1
            // range.
            auto* amount = new CvParameter ("Amount", 0.5f, CvMappingCurves::passThrough, CvMappingCurves::passThrough,
                                            "", "Amount");
            amount->createInputPin (modulationManager.get(), 0.25f, 0.75f);
            // The first entry, which amount() reads back as index 0.
            parameters.push_back (amount);
        }

        // One modulation step per sample with the audio left as it is, so a block of 10 samples
        // must show up as exactly 10 passes in the manager.
        void processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                advanceModulation (ModulationContext {});
        }

        // The unchecked cast holds because the constructor installs a Manager and nothing in
        // Product replaces it.
        Manager& manager() { return *static_cast<Manager*> (getModulationManager()); }
        CvParameter& amount() { return *getCvParameter (0); }

        int readings = 0;
    };

    // Gives the message loop 30 ms to deliver work posted to it. It must be called on the message
    // thread.
    void pump()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    TEST (FrameworkAlone, ParametersReadTheSocketsTheManagerMakesThem)
    {
        bool deleted = false;
        Product product (&deleted);
        auto& manager = product.manager();
        // An assertion and not an expectation, because the next line indexes the vector.
        ASSERT_EQ (manager.sockets.size(), 1u);
        auto& socket = *manager.sockets[0];
        EXPECT_EQ (product.amount().getInputPin(), &socket);
        EXPECT_EQ (socket.key, "Amount");
        EXPECT_EQ (socket.placementX, 0.25f);
        EXPECT_EQ (socket.placementY, 0.75f);
        EXPECT_EQ (manager.colourScheme, product.getColourScheme());

        struct Row
        {
            bool enabled;
            float sum, scaled;
        };

        // The sum is added to the knob's 0.5 and limited to 0 to 1: 0.25 gives 0.75, 0.75 gives
        // 1.25 and so 1, -0.75 gives -0.25 and so 0. In the last row the socket is disabled and
        // its 0.25 is ignored.
        for (const auto& row : { Row { true, 0.0f, 0.5f }, Row { true, 0.25f, 0.75f }, Row { true, 0.75f, 1.0f },
                                 Row { true, -0.75f, 0.0f }, Row { false, 0.25f, 0.5f } })
        {
            socket.enabled = row.enabled;
            socket.value = row.sum;
            EXPECT_FLOAT_EQ (product.amount().getScaledValue(), row.scaled) << row.enabled << " " << row.sum;
            EXPECT_FLOAT_EQ (product.amount().getModulatedValue(), row.scaled) << row.enabled << " " << row.sum;
            // With true the modulation is left out, so the knob's own 0.5 comes back in each row.
            EXPECT_FLOAT_EQ (product.amount().getScaledValue (true), 0.5f);
        }
    }

    TEST (FrameworkAlone, TheProcessorRunsThePassAndHandsOverTheRackState)
    {
        // Declared outside the inner block because the manager writes to it when the product is
        // destroyed at the block's end.
        bool deleted = false;

        {
            Product product (&deleted);
            auto& manager = product.manager();
            product.prepareToPlay (48000.0, 64);
            juce::AudioBuffer<float> buffer (2, 10);
            buffer.clear();
            juce::MidiBuffer midi;
            product.setReadsUnchangedParameters (true);
            auto readingsBefore = product.readings;
            product.processBlock (buffer, midi);
            EXPECT_EQ (manager.passes, 10);
            // Ten passes from zero tick at 4 and 8, and 10 / 4 is 2 in whole numbers, so 3
            // readings are expected.
            EXPECT_EQ (product.readings - readingsBefore, 1 + 10 / Manager::passesPerTick)
                << "one reading as the block starts, and one a tick";

            product.setReadsUnchangedParameters (false);
            readingsBefore = product.readings;
            // The total goes from 10 to 20 and ticks at 12, 16 and 20, yet no parameter has
            // changed and no reading may follow.
            product.processBlock (buffer, midi);
            EXPECT_EQ (product.readings, readingsBefore) << "readings that would find nothing new";

            juce::MemoryBlock saved;
            product.getStateInformation (saved);
            manager.calls.clear();
            product.setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_EQ (manager.calls.joinIntoString (", "), "pending") << "the rack waits for the message thread";
            // Only now is the waiting state read. "read rack" also proves that the child written
            // by writeState survived the trip through the binary block.
            pump();
            EXPECT_EQ (manager.calls.joinIntoString (", "), "pending, read rack, layout forced");

            manager.calls.clear();
            product.resetToDefaults();
            EXPECT_EQ (manager.calls.joinIntoString (", "), "reset, cleared");
            EXPECT_FALSE (deleted);
        }

        EXPECT_TRUE (deleted) << "the processor owns its manager";
    }

    TEST (FrameworkAlone, AnOpenEditorShowsThePanelOverItAndLeavesItWhenClosed)
    {
        // A fixed display area keeps the layout independent of the machine running the test. The
        // source is shared by all editors, so it is cleared at the end.
        CvPluginEditor::setMainDisplayUserAreaSource ([] { return juce::Rectangle<int> (0, 0, 1280, 1024); });
        bool deleted = false;
        Product product (&deleted);
        product.getOpenGLOption()->value = 0.0f;
        product.getInterfaceScaleOption()->value = 0.0f;
        auto& manager = product.manager();

        // Both rounds use one product, so the second also shows that a manager can go into a new
        // editor after leaving a closed one.
        for (const bool visible : { false, true })
        {
            manager.visible = visible;
            std::unique_ptr<juce::AudioProcessorEditor> window (product.createEditor());
            auto* editor = dynamic_cast<CvPluginEditorWindow&> (*window).getEditor();
            EXPECT_EQ (manager.getParentComponent(), editor) << visible;
            // JUCE paints children in index order, so the last index is the one in front.
            EXPECT_EQ (editor->getIndexOfChildComponent (&manager), editor->getNumChildComponents() - 1) << "on top";
            EXPECT_EQ (manager.getBounds(), editor->getLocalBounds()) << visible;
            EXPECT_EQ (editor->getModulationPanelHeight(), visible ? Manager::panelHeight : 0);
            EXPECT_EQ (manager.sockets[0]->getParentComponent(), editor->getFaceComponent (0))
                << "the bar shows its parameter's socket";

            // Closing must detach the manager without deleting it: it is a child of the editor but
            // owned by the processor.
            window.reset();
            EXPECT_EQ (manager.getParentComponent(), nullptr);
            EXPECT_TRUE (manager.shownOnScreen);
            EXPECT_FALSE (deleted);
        }

        // The checks above are expectations, which do not leave the test when they fail, so this
        // line is still reached after one.
        CvPluginEditor::setMainDisplayUserAreaSource ({});
    }
}
