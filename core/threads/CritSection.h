#pragma once

#include "core/threads/ThreadAnnotations.h"

#include <atomic>

namespace Tesk
{

// The platform lock behind a critical section: a plain mutex, which one thread at a time enters
// once; the section adds the re-entry.
class CritSectionImp
{
public:
    virtual ~CritSectionImp() = default;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
};

// Makes the platform lock (a plain mutex, without priority inheritance).
CritSectionImp* MakeCritSectionImp();

// The one lock type of the system: a re-entrant mutex. The thread that holds a section may enter it
// again; every Enter is matched by one Leave. The name only documents the lock where it is declared;
// it is not kept. Never copied. A member that needs a section says so with GUARDED_BY, a function
// with REQUIRES (core/threads/ThreadAnnotations.h).
class CAPABILITY("mutex") CritSection
{
public:
    explicit CritSection(const char* name = nullptr);
    ~CritSection();

    CritSection(const CritSection&) = delete;
    CritSection& operator=(const CritSection&) = delete;

    // Inline: "RefCountControl" is entered on nearly every string copy, and most of those entries
    // are re-entries under a hold, which then cost no call at all.
    // Unchecked: the check cannot see the platform lock, and knows nothing of re-entry.
    void Enter() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS
    {
        const void* self = ThreadTag();
        if (owner.load(std::memory_order_relaxed) == self)
        {
            ++depth;
            return;
        }
        imp->Enter();
        owner.store(self, std::memory_order_relaxed);
        depth = 1;
    }
    void Leave() RELEASE() NO_THREAD_SAFETY_ANALYSIS
    {
        if (--depth > 0)
            return;
        // Nothing of the section is touched once the platform lock is left: the thread that takes it
        // next may be the one that destroys the section (an object whose end is told under it).
        owner.store(nullptr, std::memory_order_relaxed);
        imp->Leave();
    }

private:
    // The owner is told by the address of a thread-local object, which costs no call. Only the
    // owning thread ever stores its own address, so a thread that reads it there holds the section,
    // whatever the other threads are doing; any other value sends it to the platform lock. The depth
    // is touched only by the owner.
    static const void* ThreadTag()
    {
        static thread_local char tag;
        return &tag;
    }

    CritSectionImp* imp;
    std::atomic<const void*> owner{nullptr};
    unsigned long depth = 0;
};

// Enters a section for the life of a block; may be released early and taken again. Its own code is
// unchecked: what the check follows is the section held from the constructor to the destructor or
// Unlock, and again from Lock.
class SCOPED_CAPABILITY CritSectionLock
{
public:
    explicit CritSectionLock(CritSection& s) ACQUIRE(s) NO_THREAD_SAFETY_ANALYSIS : section(&s), held(true)
    {
        section->Enter();
    }
    ~CritSectionLock() RELEASE() NO_THREAD_SAFETY_ANALYSIS
    {
        if (held)
            section->Leave();
    }

    CritSectionLock(const CritSectionLock&) = delete;
    CritSectionLock& operator=(const CritSectionLock&) = delete;

    // Leaves the section if this lock holds it; otherwise nothing.
    void Unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS;
    // Enters the section if this lock does not hold it; otherwise nothing.
    void Lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS;

private:
    CritSection* section;
    bool held;
};

// "RefCountControl": guards every reference count and copy-on-write unsharing. The innermost lock
// of the system. Made on first use and never destroyed, so that strings in static objects of any
// file are safe during start-up and exit.
inline CritSection& RefCountControl()
{
    static CritSection* section = new CritSection("RefCountControl");
    return *section;
}

} // namespace Tesk
