#include "course/model/GenerationLock.h"

namespace Tesk
{

CritSection& GenerationSection()
{
    // Never destroyed: a pool task may still generate while static objects are being destroyed at exit.
    static CritSection* section = new CritSection("GenerationSection");
    return *section;
}

} // namespace Tesk
