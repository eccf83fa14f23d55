#pragma once

// Holding and catching up with the form-query thread, for tests that must see what a call did
// before the worker got to the page work it queued.

#include "core/threads/Event.h"
#include "shell/forms/WebFormHandler.h"
#include "tests/support/Patience.h"

#include <memory>

namespace Tesk::Testing
{

/** Holds the form-query thread in a task of its own until opened. The events are shared with the
    task, which may outlive a failed test. */
class WorkerGate
{
public:
    WorkerGate()
    {
        queued = WebFormHandler::QueueTask(
            [events = events]
            {
                events->reached.Set();
                WaitUntilSet(events->open, PatienceMilliseconds());
            });
    }
    ~WorkerGate() { Open(); }

    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;

    bool Reached() { return queued && WaitUntilSet(events->reached, PatienceMilliseconds()); }
    void Open() { events->open.Set(); }

private:
    struct Events
    {
        Event open{true};
        Event reached{true};
    };
    std::shared_ptr<Events> events = std::make_shared<Events>();
    bool queued = false;
};

/** Waits until the form-query thread has run everything queued before this call. */
inline bool WorkerCaughtUp()
{
    auto done = std::make_shared<Event>(true);
    return WebFormHandler::QueueTask([done] { done->Set(); }) && WaitUntilSet(*done, PatienceMilliseconds());
}

} // namespace Tesk::Testing
