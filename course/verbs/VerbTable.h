#pragma once

// A language's verbs as the verb files declare them: infinitive -> tense -> the six person
// forms, person 1 first. A verb that the reader stores always holds all sixteen tenses.
//
// The two process-wide tables (the learning and the native language's) are
// Tesk::VerbPair::learningVerbs and Tesk::VerbPair::nativeVerbs; a language load empties and
// refills them from the verb files (VerbFileReader.h); sentence generation only reads them.

#include "core/containers/Map.h"
#include "core/containers/VarArray.h"
#include "core/text/String.h"
#include "course/verbs/Tense.h"

namespace Tesk
{

// The six person forms of one tense.
using PersonForms = NonSortableVArray<String, String>;

// One verb: tense -> six person forms.
using Conjugation = Map<PersonForms, Tense>;

// Infinitive -> conjugation. Adding an infinitive that is present adds a second entry; a
// keyed lookup of a missing infinitive or tense throws "Unable to find keyed item in map".
using VerbTable = Map<Conjugation, String>;

} // namespace Tesk
