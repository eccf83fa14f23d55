#pragma once

#include "core/containers/VarArray.h"
#include "core/threads/CountingSemaphore.h"
#include "core/threads/CritSection.h"
#include "core/threads/Thread.h"

#include <atomic>

namespace Tesk
{

/** Deletes the self-deleting threads of the process once they have finished, so that
    fire-and-forget threads (the pool's workers, the form-query thread) need no owner.

    There is one deleter; it must exist before the first self-deleting thread starts and is destroyed
    last, by its owner (the application base). Its destructor waits until every self-deleting thread
    has finished and been deleted: it is woken by the pass of the deleter thread that leaves both lists
    empty (or by the withdrawal of a thread that could not start), not by a poll.

    A self-deleting thread is on the running list from just before its platform thread starts until its
    Finished, then on the finished list until the deleter thread has waited for its end and deleted it.
    The deleter thread runs only while there is work: the first registration after an idle period
    starts it, and it ends after the pass that leaves both lists empty. A registration that meets a
    deleter thread on its way out starts it again once it has ended, so no thread is missed.

    "selfDeleteSection" guards both lists, the active flag and the changes of listsEmpty. It is held only for
   list changes, never while a thread is waited for or deleted; the semaphore is signalled inside it.
*/
class ThreadDeleter : public Thread
{
public:
    /** Builds the deleter, makes it the process's deleter and lowers its priority to 0; the deleter
        thread is not started here. */
    ThreadDeleter();
    ~ThreadDeleter() override;

    /** The process's deleter, or null. */
    static ThreadDeleter* Current();

    /** Starts the deleter thread unless it is already active; waits first for a deleter thread that
        is just ending. */
    [[nodiscard]] ErrorInfo* Start() override;

protected:
    [[nodiscard]] ErrorInfo* Run(bool& stop) override;

private:
    friend class Thread;

    // Called by Thread on the starting thread and on the finishing thread.
    void Register(Thread* thread);
    void Unregister(Thread* thread);
    void ThreadFinished(Thread* thread);

    bool ListsEmpty() const; // with the section held

    CritSection section{"selfDeleteSection"};
    CountingSemaphore finishedCount{nullptr, 0}; // finished threads not yet deleted
    SVArray<Thread*, Thread*> running;
    SVArray<Thread*, Thread*> finished;
    bool active = false; // the deleter thread was started and has not yet decided to end
    // Cleared by every registration, set once both lists are empty again after a deletion or a
    // withdrawal; it stays set until the next registration, so no wake-up is lost. Only a wake-up for
    // the destructor, which checks the lists itself after each wait of at most the limit below.
    Event listsEmpty{true};
    static constexpr unsigned int idleCheckMilliseconds = 60 * 1000;

    static std::atomic<ThreadDeleter*> current;
};

} // namespace Tesk
