#pragma once

namespace Tesk
{

// The platform lock behind a critical section.
class CritSectionImp
{
public:
    virtual ~CritSectionImp() = default;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
};

// Makes the platform lock (a plain re-entrant mutex, without priority inheritance).
CritSectionImp* MakeCritSectionImp();

// The one lock type of the system: a re-entrant mutex. The thread that holds a section may enter it
// again; every Enter is matched by one Leave. The name only documents the lock where it is declared;
// it is not kept. Never copied.
class CritSection
{
public:
    explicit CritSection(const char* name = nullptr);
    ~CritSection();

    CritSection(const CritSection&) = delete;
    CritSection& operator=(const CritSection&) = delete;

    // Inline: "RefCountControl" is entered on nearly every string copy, so a call less counts.
    void Enter() { imp->Enter(); }
    void Leave() { imp->Leave(); }

private:
    CritSectionImp* imp;
};

// Enters a section for the life of a block; may be released early and taken again.
class CritSectionLock
{
public:
    explicit CritSectionLock(CritSection& s) : section(&s), held(true) { section->Enter(); }
    ~CritSectionLock()
    {
        if (held)
            section->Leave();
    }

    CritSectionLock(const CritSectionLock&) = delete;
    CritSectionLock& operator=(const CritSectionLock&) = delete;

    // Leaves the section if this lock holds it; otherwise nothing.
    void Unlock();
    // Enters the section if this lock does not hold it; otherwise nothing.
    void Lock();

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
