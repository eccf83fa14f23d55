#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "core/threads/Event.h"
#include "core/threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace Tesk
{

/** Runs lengthy work off the calling thread: a task is a plain function with one argument, a name
    and an optional completion event. The pool keeps its size of worker threads, starts an extra
    worker whenever all are busy (a burst of long tasks grows the pool instead of queuing) and retires
    the surplus again, lazily, when a later task goes to an existing worker. A worker that finishes a
    task takes up a task still waiting for a worker that has not woken yet, before it sleeps: a woken
    thread can take a while to run on a busy machine, and meanwhile the worker that was handed the task
    counts as busy, so without this the pool would start needless workers.

    Ownership: the creator owns the pool. The workers are self-deleting threads (a ThreadDeleter must
    exist), and they share the pool's state with it, so a task that is still running when the
    destructor has given up waiting for it never reaches freed memory.

    Threads: any thread may call RunTask, CloseIfIdle and Reopen, a task included.
    "ThreadPool::poolSection" guards the worker list, the flags and the counts; no lock is held
    while a task runs.
*/
class ThreadPool
{
public:
    using TaskFunction = void (*)(void* argument);

    /** Builds the pool; with prestart (and a size above 0) it starts size workers at once, which are
        all idle by the time the last of them has begun. */
    ThreadPool(const char* name, unsigned long size, bool prestart);

    /** Retires every worker (a busy one after its task) and waits until every worker has finished,
        returning as soon as the last one has, or after destructorWaitMilliseconds when a task is
        still running then. */
    ~ThreadPool();

    static constexpr unsigned int destructorWaitMilliseconds = 10 * 1000;

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /** Gives the task to a free worker, or to a new one when all are busy. The completion event, when
        given, is cleared before the task can run and set after it has returned. Returns null, or a new
        error when a new worker cannot start (the task then does not run). A closed pool silently drops
        the task and returns null. */
    [[nodiscard]] ErrorInfo* RunTask(const String& taskName, TaskFunction function, void* argument,
                                     Event* completion);
    /** Runs task as the other RunTask runs a function, on a worker and never on the calling
        thread, without a completion event. The pool owns the task: it is destroyed once it has
        run, or at once when the pool does not take it (closed, or no worker could start, whose
        error is returned). */
    [[nodiscard]] ErrorInfo* RunTask(const String& taskName, std::function<void()> task);

    /** Closes the pool and answers true when no task runs; otherwise false, and the pool stays open. */
    bool CloseIfIdle();

    /** Accepts tasks again after CloseIfIdle, for a quit that a later check refused. */
    void Reopen();

    /** Waits until no task runs, at most limitMilliseconds; answers whether none does. A task that
        hands work on to the pool before it returns keeps the pool busy throughout. */
    bool WaitUntilIdle(unsigned int limitMilliseconds) const;

    /** For monitoring: the workers the pool holds (retired ones excluded), and how many run a task. */
    std::uint64_t GetWorkerCount() const;
    int GetBusyCount() const;

    struct Shared; // the state that the pool and its workers share

private:
    /** RunTask's work; taken tells whether a worker holds the task now. */
    [[nodiscard]] ErrorInfo* HandOver(const String& taskName, TaskFunction function, void* argument,
                                      Event* completion, bool& taken);

    std::shared_ptr<Shared> shared;
};

/** A worker of a ThreadPool: self-deleting, named after the pool, without a stop event. It waits on
    its retire event and its task event (retire wins) and ends once retired. A task handed to it stays
    waiting in its fields until it takes it up; a worker of the same pool that becomes free sooner may
    take it up instead (see TakeUp), so a woken worker that finds no task waiting goes back to sleep.
    Its flags and task fields are guarded by the pool's section. */
class PoolThread : public Thread
{
public:
    explicit PoolThread(std::shared_ptr<ThreadPool::Shared> pool);

    /** Under the pool's section: takes the task unless busy or retiring. Once it has taken it, Wake must
        follow, after the section has been left. */
    bool Assign(const String& taskName, ThreadPool::TaskFunction function, void* argument, Event* completion);
    /** Sets the task event of a worker that has just been assigned a task; without the pool's section. */
    void Wake();
    /** Under the pool's section: the worker ends at its next wait, after a task it is running. */
    void Retire();
    /** Under the pool's section: whether it holds a task, waiting or running. */
    bool IsBusy() const { return busy; }
    bool IsRetiring() const { return retiring; }
    /** Under the pool's section: whether it holds a task that nobody has taken up yet, and when that
        task was handed over (a number that grows with every hand-over). */
    bool IsWaiting() const { return waiting; }
    std::uint64_t GetTicket() const { return ticket; }

protected:
    [[nodiscard]] ErrorInfo* Run(bool& stop) override;
    void Finished(ErrorInfo* error) override;

private:
    /** Under the pool's section: makes the task waiting at holder (this worker or another) this
        worker's running task; false when none waits there. */
    bool TakeUp(PoolThread& holder);

    Event taskEvent{true};
    Event retireEvent{true};
    SVArray<Event*, Event*> waitList; // retireEvent before taskEvent, made once for every wait
    Event* completion = nullptr;      // not owned
    bool busy = false;                // holding a task, waiting or running
    bool waiting = false;             // handed a task that nobody has taken up yet
    bool retiring = false;
    std::uint64_t ticket = 0; // when the waiting task was handed over
    std::shared_ptr<ThreadPool::Shared> pool;
    std::atomic<int> wakesPending{0}; // Assigns whose Wake has not ended yet
    ThreadPool::TaskFunction function = nullptr;
    String taskName;
    void* argument = nullptr;
};

} // namespace Tesk
