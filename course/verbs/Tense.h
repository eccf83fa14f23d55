#pragma once

// The tenses of the verb tables. Their names are the very words that verb files and the
// tense lists of "Verb" lines use, so a name written there is turned into a Tense here and
// nowhere else.

#include "core/containers/VarArray.h"
#include "core/text/String.h"

// Global on purpose: verb files, course scripts and the tables all speak of a plain Tense.
enum Tense
{
    Present = 0,
    Preterite,
    Future,
    Continuous,
    Perfect,
    Pluperfect,
    FuturePerfect,
    Imperfect,
    Conditional,
    Subjunctive,
    PastConditional,
    Passive,
    Imperative,
    ImperfectSubjunctive,
    PerfectSubjunctive,
    PluperfectSubjunctive,
    // What a word that names no tense turns into; it has no name of its own.
    InvalidTense
};

namespace Tesk
{

// The number of real tenses; InvalidTense is the first value past them.
constexpr int TenseCount = 16;

// The tense of exactly that name (case and blanks count), else InvalidTense.
Tense TenseFromName(const String& name);

// The name of a tense, or "Error" for a value outside the sixteen.
String TenseName(Tense tense);

// Each name through TenseFromName, in index order; a word that names no tense stays in the
// list as InvalidTense, so that a misspelt tense shows up when a sentence draws it.
SVArray<Tense, Tense> TensesFromNames(const VArray<String, String>& names);

} // namespace Tesk
