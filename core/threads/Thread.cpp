#include "core/threads/Thread.h"

#include "core/errors/ErrorInfo.h"
#include "core/threads/Event.h"
#include "core/threads/ThreadDeleter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace Tesk
{

namespace
{

// JUCE 7 replaced the numbered priorities by five classes. The background class is the one to avoid:
// on Linux it puts a thread under SCHED_IDLE, which gets no processor time at all while other work
// is runnable, so under load the thread deleter would starve and quitting would wait for it without
// end. The deleter's 0 therefore becomes "low", and the program's 3 (just below the old normal 5)
// stays with the ordinary threads in "normal", so no thread of ours is ever idle-only.
juce::Thread::Priority ToJUCEPriority(int priority)
{
    if (priority >= 10)
        return juce::Thread::Priority::highest;
    if (priority >= 7)
        return juce::Thread::Priority::high;
    if (priority >= 3)
        return juce::Thread::Priority::normal;
    return juce::Thread::Priority::low;
}

class JUCEThreadImp final : public ThreadImp, public juce::Thread
{
public:
    explicit JUCEThreadImp(const char* nameText)
        : ThreadImp(nameText), juce::Thread(juce::String::fromUTF8(nameText != nullptr ? nameText : ""), 0)
    {
    }

    bool IsRunning() const override { return isThreadRunning(); }

    const wchar_t* Start() override
    {
        bodyEnded.reset();
        if (startThread(ToJUCEPriority(GetPriority())))
            return nullptr;
        return L"Unable to start thread";
    }

    void WaitForExit() override
    {
        // JUCE's own wait looks again only every 2 ms, which every short task's join would pay
        // in full. The end of the body is signalled instead; what JUCE still does after it takes
        // microseconds, and is waited for by yielding before JUCE's wait takes over.
        // A thread that ends without running its body (JUCE gives up on a start it was not told
        // of in time) sets no event: the wait looks at the thread itself now and then as well.
        if (!isThreadRunning())
            return;
        while (!bodyEnded.wait(100))
            if (!isThreadRunning())
                return;
        for (int i = 0; i < 10000 && isThreadRunning(); ++i)
            juce::Thread::yield();
        waitForThreadToExit(-1);
    }

    void run() override
    {
        const BodyEndSignal signal{bodyEnded};
        if (threadShouldExit())
            return;
        RunOwner();
    }

private:
    /** Signals the event when the body returns, however it returns. */
    struct BodyEndSignal
    {
        juce::WaitableEvent& event;
        ~BodyEndSignal() { event.signal(); }
    };

    juce::WaitableEvent bodyEnded{true};
};

ThreadImp* MakeJUCEThreadImp(const char* name)
{
    return new JUCEThreadImp(name);
}

std::atomic<ThreadImpFactory> threadImpFactory{nullptr};

std::uint32_t ToolkitMilliseconds()
{
    return juce::Time::getMillisecondCounter();
}

} // namespace

//==============================================================================
ThreadImp::ThreadImp(const char* name) : fullName(name != nullptr ? name : "") {}

void ThreadImp::SetOwner(Thread* ownerIn, EntryFunction entryIn)
{
    owner = ownerIn;
    entry = entryIn;
}

int ThreadImp::LoweredPriority(int priority)
{
    switch (priority)
    {
    case 10:
        return 7;
    case 7:
        return 5;
    case 5:
        return 3;
    default:
        return 0;
    }
}

ThreadImp* MakeThreadImp(const char* name)
{
    ThreadImpFactory factory = threadImpFactory.load();
    return factory != nullptr ? factory(name) : MakeJUCEThreadImp(name);
}

ThreadImpFactory SetThreadImpFactory(ThreadImpFactory factory)
{
    return threadImpFactory.exchange(factory);
}

//==============================================================================
Thread::Thread(const char* name, Event* stopEventIn, bool stopEventNotOwnedIn)
    : stopEvent(stopEventIn), stopEventNotOwned(stopEventNotOwnedIn), platform(MakeThreadImp(name))
{
    platform->SetOwner(this, &Thread::ThreadBody);
}

Thread::~Thread()
{
    platform->WaitForExit();
    if (!stopEventNotOwned)
        delete stopEvent;
    delete platform;
}

ErrorInfo* Thread::Start()
{
    if (platform->IsRunning())
        return nullptr;
    if (stopEvent != nullptr)
        stopEvent->Reset();

    // A self-deleting thread is on the deleter's running list before it can run at all: one that
    // ended at once would otherwise finish before it was known, and never be deleted.
    ThreadDeleter* deleter = nullptr;
    if (selfDeleting)
    {
        deleter = ThreadDeleter::Current();
        if (deleter == nullptr)
            return MakeErrorInfo(String(L"No thread deleter for self-deleting thread"), GetName());
        deleter->Register(this);
    }

    if (const wchar_t* failure = platform->Start())
    {
        if (deleter != nullptr)
            deleter->Unregister(this);
        return MakeErrorInfo(String(failure), GetName());
    }
    return nullptr;
}

void Thread::Stop()
{
    if (!platform->IsRunning())
        return;
    if (stopEvent != nullptr)
        stopEvent->Set();
    platform->WaitForExit();
}

void Thread::SignalStop()
{
    if (platform->IsRunning() && stopEvent != nullptr)
        stopEvent->Set();
}

void Thread::WaitForEnd()
{
    if (platform->IsRunning())
        platform->WaitForExit();
}

bool Thread::IsRunning() const
{
    return platform->IsRunning();
}

void Thread::SetSelfDeleting()
{
    selfDeleting = true;
    platform->SetSelfDeleting();
}

const String& Thread::GetName() const
{
    return platform->GetName();
}

int Thread::GetPriority() const
{
    return platform->GetPriority();
}

void Thread::Finished(ErrorInfo* error)
{
    delete error;
    if (selfDeleting)
        if (ThreadDeleter* deleter = ThreadDeleter::Current())
            deleter->ThreadFinished(this);
}

void Thread::ThreadBody(Thread* thread)
{
    bool stop = false;
    ErrorInfo* error = nullptr;
    while (!stop && error == nullptr)
        error = thread->Run(stop);
    thread->Finished(error);
}

void Thread::Sleep(unsigned int milliseconds)
{
    Sleep(milliseconds, &ToolkitMilliseconds);
}

void Thread::Sleep(unsigned int milliseconds, MillisecondCounter counter)
{
    const std::uint32_t start = counter();
    for (;;)
    {
        // Unsigned difference: correct across the wrap from 2^32 - 1 to 0.
        const std::uint32_t elapsed = counter() - start;
        if (elapsed >= milliseconds)
            return;
        const std::uint32_t remaining = milliseconds - elapsed;
        juce::Thread::sleep(static_cast<int>(std::min<std::uint32_t>(remaining, INT_MAX)));
    }
}

} // namespace Tesk
