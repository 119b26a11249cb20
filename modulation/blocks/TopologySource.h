#pragma once

#include "modulation/blocks/Block.h"

#include <juce_events/juce_events.h>

namespace blocks
{
    // The blocks a source can see, in the source's order.
    struct BlockTopology
    {
        Block::Array blocks;
    };

    // Something that knows a set of blocks and says when it changes.
    // Listeners hear of changes on the message thread.
    class TopologySource
    {
    public:
        struct Listener
        {
            virtual ~Listener() = default;
            virtual void topologyChanged() = 0;
        };

        virtual ~TopologySource() = default;

        virtual BlockTopology getCurrentTopology() const = 0;

        // Message thread.
        void addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }
        void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    protected:
        void notifyListeners()
        {
            // A listener may remove itself, or others, while it is told.
            for (int i = listeners.size(); --i >= 0;)
                if (auto* listener = listeners[i])
                    listener->topologyChanged();
        }

    private:
        juce::Array<Listener*> listeners;
    };

    // The blocks attached to this machine. Whatever drives the devices
    // attaches and detaches them, on any thread; this build has no driver for
    // physical blocks, so only blocks attached in software (a simulated
    // Lightpad) appear.
    class PhysicalTopologySource : public TopologySource, private juce::AsyncUpdater
    {
    public:
        PhysicalTopologySource();
        ~PhysicalTopologySource() override;

        BlockTopology getCurrentTopology() const override;

        // The process-wide list the sources watch.
        static void attach (Block::Ptr block);
        static void detach (Block* block);
        static bool isAttached (const Block* block);

    private:
        void handleAsyncUpdate() override;
        static void tellWatchers();

        JUCE_DECLARE_NON_COPYABLE (PhysicalTopologySource)
    };
} // namespace blocks
