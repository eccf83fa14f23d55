#pragma once

#include "core/threads/CritSection.h"

#include <utility>

namespace Tesk
{

/** The process-wide section "GenerationSection", which serialises everything that reads or writes the course
    model's generation state: topic generation, the word-list enumeration, the user's gender and the reload of
   the verb tables. The state it guards (the preset indexes, the recorded and replayed choices, the choices'
   histories and enumeration fields, the items' last texts, the verb tables) is shared by every module, so one
   section guards it all.

    The form-query thread and pool tasks both generate. No thread waits while holding the section. It is taken
    outside "logging" and "RefCountControl", which generation takes inside it. Created on first use and never
    destroyed, so it may be used during static destruction. */
CritSection& GenerationSection();

/** Runs a function when the scope ends, on every way out, exceptions included. Generation uses it to put back
    what an enumeration changed in the model when an error ends it early. */
template <typename Function>
class ScopeExit
{
public:
    explicit ScopeExit(Function function_) : function(std::move(function_)) {}
    ~ScopeExit() { function(); }

    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Function function;
};

} // namespace Tesk
