#include "core/threads/ThreadPool.h"

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/threads/CritSection.h"

#include <string>
#include <thread>

namespace Tesk
{

struct ThreadPool::Shared
{
    Shared(const char* nameIn, unsigned long sizeIn) : name(nameIn != nullptr ? nameIn : ""), size(sizeIn)
    {
        noBusyWorkers.Set();
    }

    const std::string name; // every worker's thread name
    CritSection section{"ThreadPool::poolSection"};
    SVArray<PoolThread*, PoolThread*> workers; // in creation order; retired workers are removed
    bool closed = false;
    int busy = 0;                // workers holding a task, waiting or running
    int waiting = 0;             // tasks handed over that nobody has taken up yet
    std::uint64_t handOvers = 0; // tasks handed over so far; tells the oldest waiting task
    Event noBusyWorkers{true};   // set exactly while busy is 0
    int started = 0;             // prestart tasks that have begun
    Event poolEvent{true};       // set when every prestart task has begun
    const unsigned long size;
    int live = 0;              // workers started and not yet finished, retired ones included
    Event noLiveWorkers{true}; // set exactly while live is 0, so that the destructor can wait on it

    // Both with the section held.
    void WorkerStarting()
    {
        if (live++ == 0)
            noLiveWorkers.Reset();
    }
    void WorkerEnded()
    {
        if (--live == 0)
            noLiveWorkers.Set();
    }

    // With the section held: the worker whose task has waited longest for it, or null. A retiring
    // worker's task is left alone: only the destructor retires a worker that holds one, and then no
    // worker takes up anything more.
    PoolThread* OldestWaiting() const
    {
        if (waiting == 0)
            return nullptr;
        PoolThread* oldest = nullptr;
        for (std::uint64_t i = 0; i < workers.GetCount(); ++i)
        {
            PoolThread* worker = workers[i];
            if (worker->IsWaiting() && !worker->IsRetiring() &&
                (oldest == nullptr || worker->GetTicket() < oldest->GetTicket()))
                oldest = worker;
        }
        return oldest;
    }
};

namespace
{

// Keeps its worker busy until all size prestart tasks have begun, so that each goes to a worker of
// its own; then they all return together and leave size idle workers.
void EmptyTask(void* argument)
{
    auto* shared = static_cast<ThreadPool::Shared*>(argument);
    {
        CritSectionLock lock(shared->section);
        ++shared->started;
        if (shared->started == static_cast<int>(shared->size))
            shared->poolEvent.Set();
    }
    SVArray<Event*, Event*> events;
    events.growStep = 1;
    events.Append(&shared->poolEvent);
    WaitForEvents(events, -1);
}

} // namespace

//==============================================================================
ThreadPool::ThreadPool(const char* name, unsigned long size, bool prestart)
    : shared(std::make_shared<Shared>(name, size))
{
    if (size == 0 || !prestart)
        return;
    for (unsigned long i = 1; i <= size; ++i)
    {
        String taskName(L"empty task ");
        taskName << static_cast<unsigned int>(i);
        if (ErrorInfo* error = RunTask(taskName, &EmptyTask, shared.get(), nullptr))
        {
            // The count can no longer be reached: let the prestart tasks that have begun return.
            delete error;
            shared->poolEvent.Set();
            return;
        }
    }
}

ThreadPool::~ThreadPool()
{
    shared->poolEvent.Set();

    {
        CritSectionLock lock(shared->section);
        for (std::uint64_t i = 0; i < shared->workers.GetCount(); ++i)
            shared->workers[i]->Retire();
        shared->workers.RemoveAll();
    }

    // Returns as soon as the last worker has finished, or gives up after the bound. A worker still
    // running a task keeps the shared state alive until it has been deleted.
    WaitUntilSet(shared->noLiveWorkers, destructorWaitMilliseconds);
}

ErrorInfo* ThreadPool::RunTask(const String& taskName, TaskFunction function, void* argument,
                               Event* completion)
{
    bool taken = false;
    return HandOver(taskName, function, argument, completion, taken);
}

ErrorInfo* ThreadPool::RunTask(const String& taskName, std::function<void()> task)
{
    auto* owned = new std::function<void()>(std::move(task));
    const TaskFunction run = [](void* argument)
    {
        const std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(argument));
        (*job)();
    };
    bool taken = false;
    ErrorInfo* error = HandOver(taskName, run, owned, nullptr, taken);
    // A closed pool drops it without an error: the task, and what it holds, must not be lost.
    if (!taken)
        delete owned;
    return error;
}

ErrorInfo* ThreadPool::HandOver(const String& taskName, TaskFunction function, void* argument,
                                Event* completion, bool& taken)
{
    taken = false;
    Shared& s = *shared;
    CritSectionLock lock(s.section);
    if (s.closed)
        return nullptr;

    for (std::uint64_t i = 0; i < s.workers.GetCount(); ++i)
    {
        PoolThread* worker = s.workers[i];
        if (!worker->Assign(taskName, function, argument, completion))
            continue;

        // Trim the surplus of an earlier burst, idle workers only.
        while (s.workers.GetCount() > s.size)
        {
            std::uint64_t idle = 0;
            while (idle < s.workers.GetCount() &&
                   (s.workers[idle]->IsBusy() || s.workers[idle]->IsRetiring()))
                ++idle;
            if (idle == s.workers.GetCount())
                break;
            s.workers[idle]->Retire();
            s.workers.RemoveAt(idle);
        }
        taken = true;
        lock.Unlock();
        worker->Wake();
        return nullptr;
    }

    auto* worker = new PoolThread(shared);
    s.WorkerStarting();
    if (ErrorInfo* error = worker->Start())
    {
        delete worker;
        s.WorkerEnded();
        return error;
    }
    s.workers.Append(worker);
    worker->Assign(taskName, function, argument, completion);
    taken = true;
    lock.Unlock();
    worker->Wake();
    return nullptr;
}

bool ThreadPool::CloseIfIdle()
{
    CritSectionLock lock(shared->section);
    if (shared->busy > 0)
        return false;
    shared->closed = true;
    return true;
}

void ThreadPool::Reopen()
{
    CritSectionLock lock(shared->section);
    shared->closed = false;
}

bool ThreadPool::WaitUntilIdle(unsigned int limitMilliseconds) const
{
    return WaitUntilSet(shared->noBusyWorkers, limitMilliseconds);
}

std::uint64_t ThreadPool::GetWorkerCount() const
{
    CritSectionLock lock(shared->section);
    return shared->workers.GetCount();
}

int ThreadPool::GetBusyCount() const
{
    CritSectionLock lock(shared->section);
    return shared->busy;
}

//==============================================================================
PoolThread::PoolThread(std::shared_ptr<ThreadPool::Shared> poolIn)
    : Thread(poolIn->name.c_str(), nullptr, false), pool(std::move(poolIn))
{
    SetSelfDeleting();
    waitList.growStep = 2;
    waitList.Append(&retireEvent);
    waitList.Append(&taskEvent);
}

bool PoolThread::Assign(const String& name, ThreadPool::TaskFunction functionIn, void* argumentIn,
                        Event* completionIn)
{
    if (busy || retiring)
        return false;
    busy = true;
    waiting = true;
    ticket = ++pool->handOvers;
    ++pool->waiting;
    if (pool->busy++ == 0)
        pool->noBusyWorkers.Reset();
    taskName = name;
    function = functionIn;
    argument = argumentIn;
    completion = completionIn;
    // Cleared here, before the task can run, so that a reused event never reports the previous task
    // to a caller that waits on it as soon as RunTask has returned.
    if (completion != nullptr)
        completion->Reset();
    // Counted, not flagged: once another worker has taken this task up, this worker is free and may be
    // handed a second task while the first wake-up is still being delivered.
    wakesPending.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Outside the pool's section: waking the worker may enter the kernel, and workers that have finished a
// task queue on the section to say so; holding it across the wake-up kept them busy for longer, which
// made RunTask start needless workers. The worker cannot end in between: only a retired worker ends,
// and it waits for every pending wake-up first (see Run).
void PoolThread::Wake()
{
    taskEvent.Set();
    wakesPending.fetch_sub(1, std::memory_order_release);
}

void PoolThread::Retire()
{
    retiring = true;
    retireEvent.Set();
}

bool PoolThread::TakeUp(PoolThread& holder)
{
    if (!holder.waiting)
        return false;
    holder.waiting = false;
    --pool->waiting;
    if (&holder != this)
    {
        // The holder is free from here on; its wake-up, when it comes, finds nothing waiting.
        taskName = holder.taskName;
        function = holder.function;
        argument = holder.argument;
        completion = holder.completion;
        holder.function = nullptr;
        holder.argument = nullptr;
        holder.completion = nullptr;
        holder.busy = false;
        busy = true;
    }
    return true;
}

ErrorInfo* PoolThread::Run(bool& stop)
{
    const int woken = WaitForEvents(waitList, -1);
    if (woken == 0)
    {
        // A task assigned just before the retirement may still be having its wake-up delivered, which
        // touches this object: it is a matter of a few instructions.
        while (wakesPending.load(std::memory_order_acquire) > 0)
            std::this_thread::yield();
        stop = true;
        return nullptr;
    }
    if (woken != 1)
        return nullptr;

    // Cleared before the test: a task handed over after it sets the event again. Outside the section,
    // which workers and the caller queue on, since the event takes a lock of its own.
    taskEvent.Reset();
    CritSectionLock lock(pool->section);
    if (!TakeUp(*this))
        return nullptr; // a worker that was free sooner has taken the task up, or it was run already

    for (;;)
    {
        const ThreadPool::TaskFunction task = function;
        void* const taskArgument = argument;
        lock.Unlock();
        if (task != nullptr)
            task(taskArgument);
        lock.Lock();

        if (completion != nullptr)
        {
            completion->Set();
            completion = nullptr;
        }
        busy = false;
        // One busy worker fewer either way: when this one takes up a waiting task, its holder is free.
        if (--pool->busy == 0)
            pool->noBusyWorkers.Set();
        PoolThread* holder = retiring ? nullptr : pool->OldestWaiting();
        if (holder == nullptr || !TakeUp(*holder))
            return nullptr;
    }
}

void PoolThread::Finished(ErrorInfo* error)
{
    {
        CritSectionLock lock(pool->section);
        pool->WorkerEnded();
    }
    Thread::Finished(error);
}

} // namespace Tesk
