#include "modulation/blocks/TopologySource.h"

namespace blocks
{
    namespace
    {
        // Every instance of the plug-in in the process sees the same devices.
        struct AttachedBlocks
        {
            juce::CriticalSection lock;
            Block::Array blocks;
            juce::Array<PhysicalTopologySource*> watchers;
        };

        AttachedBlocks& attached()
        {
            static AttachedBlocks instance;
            return instance;
        }
    } // namespace

    PhysicalTopologySource::PhysicalTopologySource()
    {
        const juce::ScopedLock lock (attached().lock);
        attached().watchers.add (this);
    }

    PhysicalTopologySource::~PhysicalTopologySource()
    {
        const juce::ScopedLock lock (attached().lock);
        attached().watchers.removeFirstMatchingValue (this);
        cancelPendingUpdate();
    }

    BlockTopology PhysicalTopologySource::getCurrentTopology() const
    {
        const juce::ScopedLock lock (attached().lock);
        return { attached().blocks };
    }

    void PhysicalTopologySource::handleAsyncUpdate()
    {
        notifyListeners();
    }

    // Every source hears of the change on the message thread: at once when
    // the change is made there, by a posted update otherwise.
    void PhysicalTopologySource::tellWatchers()
    {
        auto& list = attached();
        juce::Array<PhysicalTopologySource*> snapshot;

        {
            const juce::ScopedLock lock (list.lock);

            for (auto* watcher : list.watchers)
                static_cast<juce::AsyncUpdater*> (watcher)->triggerAsyncUpdate();

            snapshot = list.watchers;
        }

        if (! juce::MessageManager::existsAndIsCurrentThread())
            return;

        // Listeners are told without the list's lock: they take locks of
        // their own (a modulation rack's structure lock) that are also held
        // while a source is destroyed. A listener may delete sources (its
        // own, or others'): each is looked for again before it is called.
        for (auto* watcher : snapshot)
        {
            bool stillWatching;

            {
                const juce::ScopedLock lock (list.lock);
                stillWatching = list.watchers.contains (watcher);
            }

            if (stillWatching)
                static_cast<juce::AsyncUpdater*> (watcher)->handleUpdateNowIfNeeded();
        }
    }

    void PhysicalTopologySource::attach (Block::Ptr block)
    {
        if (block == nullptr)
            return;

        {
            const juce::ScopedLock lock (attached().lock);

            if (attached().blocks.contains (block.get()))
                return;

            attached().blocks.add (block);
        }

        tellWatchers();
    }

    void PhysicalTopologySource::detach (Block* block)
    {
        {
            const juce::ScopedLock lock (attached().lock);

            if (! attached().blocks.contains (block))
                return;

            attached().blocks.removeObject (block);
        }

        tellWatchers();
    }

    bool PhysicalTopologySource::isAttached (const Block* block)
    {
        const juce::ScopedLock lock (attached().lock);
        return attached().blocks.contains (block);
    }
} // namespace blocks
