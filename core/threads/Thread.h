#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

#include <cstdint>

namespace Tesk
{

class Event;
class Thread;

/** The platform side of a thread: a named thread of the toolkit that runs its owner's entry
    function once.

    Priorities use the toolkit's old numbered scale, 0 to 10 with 5 for normal; every thread of the
    program runs at 3 and the thread deleter at 0. The implementation maps the number onto what the
    platform offers when the thread starts.

    The name is kept in full here, although Linux shows only the first 15 bytes of a thread's name.
    Set-up (owner, priority, self-deleting flag) happens on the creating thread before the start.
*/
class ThreadImp
{
public:
    using EntryFunction = void (*)(Thread* owner);

    explicit ThreadImp(const char* name);
    virtual ~ThreadImp() = default;

    ThreadImp(const ThreadImp&) = delete;
    ThreadImp& operator=(const ThreadImp&) = delete;

    virtual bool IsRunning() const = 0;
    /** Starts the platform thread; returns a failure text, or null on success. */
    virtual const wchar_t* Start() = 0;
    /** Waits without limit until the platform thread has ended; at once when it does not run. */
    virtual void WaitForExit() = 0;

    void SetOwner(Thread* owner, EntryFunction entry);
    int GetPriority() const { return priority; }
    void SetPriority(int newPriority) { priority = newPriority; }
    /** One step down the scale: 10 to 7, 7 to 5, 5 to 3, anything else to 0. */
    void LowerPriority() { priority = LoweredPriority(priority); }
    static int LoweredPriority(int priority);
    void SetSelfDeleting() { selfDeleting = true; }
    bool IsSelfDeleting() const { return selfDeleting; }
    const String& GetName() const { return fullName; }

protected:
    /** The platform thread's body: calls the entry function with the owner. */
    void RunOwner() { entry(owner); }

private:
    int priority = 3;
    Thread* owner = nullptr;
    EntryFunction entry = nullptr;
    bool selfDeleting = false;
    String fullName; // in full; the platform may keep only part of it
};

/** Makes a platform thread. Normally a JUCEThreadImp (the toolkit's thread, default stack size);
    a factory installed with SetThreadImpFactory is used instead when there is one. */
ThreadImp* MakeThreadImp(const char* name);

/** Replaces the maker of platform threads (null restores the toolkit's) and returns the previous
    one. It lets a test give a thread a platform thread that fails to start. */
using ThreadImpFactory = ThreadImp* (*)(const char* name);
ThreadImpFactory SetThreadImpFactory(ThreadImpFactory factory);

/** The base of every thread of the system: Run is called in a loop on a platform thread until it
    sets its stop flag or returns an error, then Finished is called on the thread.

    Ownership: a thread that is not self-deleting belongs to whoever made it, who calls Stop before
    deleting it. A self-deleting thread belongs to nobody once started: the process's ThreadDeleter
    deletes it after its Finished, so a ThreadDeleter must exist before it starts. The stop event,
    when given, belongs to the thread unless the not-owned flag says otherwise.

    Threads: Start, Stop, SignalStop and WaitForEnd are called from other threads (never from the
    thread itself); Run and Finished run on the thread. A thread is never deleted from its own body.
*/
class Thread
{
public:
    Thread(const char* name, Event* stopEvent = nullptr, bool stopEventNotOwned = false);
    /** Waits for the platform thread to end before it frees anything that the body may still use
        (an owner that has only signalled the stop does not free the event under the running body). */
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /** Resets the stop event and starts the platform thread; a running thread is left alone (null).
        Returns a new error when the platform thread cannot start: the thread then never runs, and
        its maker still owns it, also when it is self-deleting. */
    [[nodiscard]] virtual ErrorInfo* Start();

    /** If the thread runs: sets the stop event (if any) and waits without limit for the end. */
    void Stop();
    /** If the thread runs: sets the stop event (if any) without waiting. */
    void SignalStop();
    /** If the thread runs: waits without limit for it to end. */
    void WaitForEnd();
    bool IsRunning() const;

    /** Marks the thread self-deleting; before Start. */
    void SetSelfDeleting();
    bool IsSelfDeleting() const { return selfDeleting; }

    /** The full name given to the constructor. */
    const String& GetName() const;
    int GetPriority() const;

    /** Blocks the calling thread for the given milliseconds, measured on the toolkit's millisecond
        counter. The elapsed time is an unsigned 32-bit difference, so the counter's wrap every
        49.7 days neither ends the wait early nor stretches it. Sleep(0) returns at once. */
    static void Sleep(unsigned int milliseconds);

    /** Sleep measured on another counter; lets a test run a wait across the counter's wrap. */
    using MillisecondCounter = std::uint32_t (*)();
    static void Sleep(unsigned int milliseconds, MillisecondCounter counter);

    /** The entry function of every platform thread: the Run loop, then Finished. */
    static void ThreadBody(Thread* thread);

protected:
    /** The work, called again and again: sets stop to end the thread, or returns an error, which
        also ends it. */
    [[nodiscard]] virtual ErrorInfo* Run(bool& stop) = 0;

    /** Called once on the thread after the Run loop, with Run's error or null. Deletes the error and,
        for a self-deleting thread, hands the thread to the deleter. Overrides call this version last;
        after it a self-deleting thread may be deleted as soon as its platform thread has ended. */
    virtual void Finished(ErrorInfo* error);

    Event* GetStopEvent() const { return stopEvent; }
    ThreadImp& GetPlatformThread() const { return *platform; }

private:
    Event* stopEvent;
    bool stopEventNotOwned;
    bool selfDeleting = false;
    ThreadImp* platform; // owned
};

} // namespace Tesk
