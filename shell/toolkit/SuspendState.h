#pragma once

namespace Tesk
{

/** Why the application is suspended, and when to tell it: it is suspended while any reason holds
    (the main window hidden or minimised, the system asleep, the toolkit's own suspend), once, when
    the first reason begins, and resumed once, when the last one ends. A reason set again that
    already holds, or cleared that never held, changes nothing.

    Pure bookkeeping with no lock: the toolkit application keeps it on the message thread, where
    every reason's notice arrives. */
class SuspendState
{
public:
    enum class Call
    {
        None,
        OnSuspended,
        OnResumed
    };

    Call SetWindowHidden(bool hidden) { return Set(windowHidden, hidden); }
    Call SetAsleep(bool asleep) { return Set(systemAsleep, asleep); }
    Call SetToolkitSuspended(bool suspended) { return Set(toolkitSuspended, suspended); }

    bool IsSuspended() const { return windowHidden || systemAsleep || toolkitSuspended; }
    bool IsWindowHidden() const { return windowHidden; }
    bool IsAsleep() const { return systemAsleep; }

private:
    Call Set(bool& reason, bool holds)
    {
        if (reason == holds)
            return Call::None;
        const bool before = IsSuspended();
        reason = holds;
        const bool after = IsSuspended();
        if (before == after)
            return Call::None;
        return after ? Call::OnSuspended : Call::OnResumed;
    }

    bool windowHidden = false;
    bool systemAsleep = false;
    bool toolkitSuspended = false;
};

} // namespace Tesk
