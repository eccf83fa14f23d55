#include "core/threads/ThreadDeleter.h"

#include "core/errors/ErrorInfo.h"
#include "core/threads/Event.h"

namespace Tesk
{

std::atomic<ThreadDeleter*> ThreadDeleter::current{nullptr};

namespace
{

bool RemoveFrom(SVArray<Thread*, Thread*>& list, Thread* thread)
{
    for (std::uint64_t i = 0; i < list.GetCount(); ++i)
    {
        if (list[i] == thread)
        {
            list.RemoveAt(i);
            return true;
        }
    }
    return false;
}

} // namespace

ThreadDeleter::ThreadDeleter() : Thread("ThreadDeleter", new Event(true), false)
{
    running.growStep = 22;
    finished.growStep = 80;
    for (int step = 0; step < 4; ++step)
        GetPlatformThread().LowerPriority();
    current = this;
}

ThreadDeleter::~ThreadDeleter()
{
    for (;;)
    {
        {
            CritSectionLock lock(section);
            if (ListsEmpty())
                break;
        }
        // Woken when the lists are next found empty; the check above decides.
        WaitUntilSet(listsEmpty, idleCheckMilliseconds);
    }
    // Ends a deleter thread that is still waiting, and waits for one that is finishing its last pass.
    Stop();

    ThreadDeleter* self = this;
    current.compare_exchange_strong(self, nullptr);
}

ThreadDeleter* ThreadDeleter::Current()
{
    return current.load();
}

ErrorInfo* ThreadDeleter::Start()
{
    {
        CritSectionLock lock(section);
        if (active)
            return nullptr;
        active = true;
    }
    // A deleter thread that has decided to end may not have ended yet; a start now would be ignored.
    WaitForEnd();
    ErrorInfo* error = Thread::Start();
    if (error != nullptr)
    {
        CritSectionLock lock(section);
        active = false;
    }
    return error;
}

void ThreadDeleter::Register(Thread* thread)
{
    {
        CritSectionLock lock(section);
        running.Append(thread);
        listsEmpty.Reset();
    }
    // A failed start leaves the thread listed; the next registration tries again.
    IgnoreError(Start());
}

void ThreadDeleter::Unregister(Thread* thread)
{
    CritSectionLock lock(section);
    RemoveFrom(running, thread);
    if (ListsEmpty())
        listsEmpty.Set();
}

void ThreadDeleter::ThreadFinished(Thread* thread)
{
    CritSectionLock lock(section);
    if (!RemoveFrom(running, thread))
        return;
    finished.Append(thread);
    finishedCount.Set();
}

bool ThreadDeleter::ListsEmpty() const
{
    return running.GetCount() == 0 && finished.GetCount() == 0;
}

ErrorInfo* ThreadDeleter::Run(bool& stop)
{
    SVArray<Event*, Event*> events;
    events.growStep = 2;
    events.Append(GetStopEvent());
    events.Append(&finishedCount);

    if (WaitForEvents(events, -1) == 0)
    {
        CritSectionLock lock(section);
        active = false;
        stop = true;
        return nullptr;
    }

    Thread* thread = nullptr;
    {
        CritSectionLock lock(section);
        if (finished.GetCount() > 0)
        {
            thread = finished[0];
            finished.RemoveAt(0);
            finishedCount.Reset();
        }
    }

    if (thread != nullptr)
    {
        // It has just called Finished; its platform thread ends in a moment.
        thread->Stop();
        delete thread;
    }

    // Decided after the deletion, so that a thread registered meanwhile (even by the destructor of
    // the thread just deleted) keeps this deleter thread going.
    CritSectionLock lock(section);
    if (ListsEmpty())
    {
        active = false;
        stop = true;
        listsEmpty.Set();
    }
    return nullptr;
}

} // namespace Tesk
