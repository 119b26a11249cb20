/*
 * Keeps a single timer running just while the panel is shown and some member wants ticks; add,
 * remove and setPanelShown each end in update, which decides afresh.
 */
#include "modulation/ModulationPanelClock.h"

#include <algorithm>

ModulationPanelClock::~ModulationPanelClock()
{
    stopTimer();
}

void ModulationPanelClock::add (Member& member)
{
    if (std::find (members.begin(), members.end(), &member) == members.end())
        members.push_back (&member);

    update();
}

void ModulationPanelClock::remove (Member& member)
{
    members.erase (std::remove (members.begin(), members.end(), &member), members.end());
    update();
}

void ModulationPanelClock::setPanelShown (bool shown)
{
    panelShown.store (shown, std::memory_order_relaxed);
    update();
}

void ModulationPanelClock::update()
{
    const bool needed = isPanelShown()
                        && std::any_of (members.begin(), members.end(),
                                        [] (const Member* member) { return member->needsPanelTicks(); });

    if (! needed)
        stopTimer();
    else if (! isTimerRunning())
        startTimer (tickMilliseconds);
}

void ModulationPanelClock::timerCallback()
{
    // A panelTick must not add or remove members, which would invalidate this loop.
    for (auto* member : members)
        if (member->needsPanelTicks())
            member->panelTick();
}
