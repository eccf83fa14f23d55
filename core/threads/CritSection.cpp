#include "core/threads/CritSection.h"

#include <juce_core/juce_core.h>

namespace Tesk
{

// The only platform lock: the toolkit's re-entrant lock (a recursive mutex on this platform).
class JUCECritSectionImp final : public CritSectionImp, private juce::CriticalSection
{
public:
    void Enter() override { enter(); }
    void Leave() override { exit(); }
};

CritSectionImp* MakeCritSectionImp()
{
    return new JUCECritSectionImp();
}

CritSection::CritSection(const char*) : imp(MakeCritSectionImp()) {}

CritSection::~CritSection()
{
    delete imp;
}

void CritSection::Enter()
{
    imp->Enter();
}

void CritSection::Leave()
{
    imp->Leave();
}

CritSectionLock::CritSectionLock(CritSection& s) : section(&s), held(true)
{
    section->Enter();
}

CritSectionLock::~CritSectionLock()
{
    if (held)
        section->Leave();
}

// The held flag is tested and changed with the section entered once more, so the flag is never
// read while another thread could be changing the section's state through this lock.
void CritSectionLock::Unlock()
{
    section->Enter();
    if (held)
    {
        held = false;
        section->Leave();
    }
    section->Leave();
}

void CritSectionLock::Lock()
{
    section->Enter();
    if (!held)
    {
        held = true;
        section->Enter();
    }
    section->Leave();
}

CritSection& RefCountControl()
{
    static CritSection* section = new CritSection("RefCountControl");
    return *section;
}

} // namespace Tesk
