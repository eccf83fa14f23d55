/*
 * Turns tense words into enum values and back through one table indexed by the enum's own values,
 * so the two directions cannot disagree.
 */
#include "course/verbs/Tense.h"

#include <cstdint>
#include <cwchar>

namespace Tesk
{

namespace
{
// The order must be that of the enum, because the index is the value: L"Future" stands at 2 and
// Future is 2. A name left out at the end would leave a null pointer, which the wcscmp in
// TenseFromName would then read.
const wchar_t* const tenseNames[TenseCount] = {L"Present",
                                               L"Preterite",
                                               L"Future",
                                               L"Continuous",
                                               L"Perfect",
                                               L"Pluperfect",
                                               L"FuturePerfect",
                                               L"Imperfect",
                                               L"Conditional",
                                               L"Subjunctive",
                                               L"PastConditional",
                                               L"Passive",
                                               L"Imperative",
                                               L"ImperfectSubjunctive",
                                               L"PerfectSubjunctive",
                                               L"PluperfectSubjunctive"};
} // namespace

Tense TenseFromName(const String& name)
{
    for (int t = 0; t < TenseCount; ++t)
    {
        if (std::wcscmp(name.CStr(), tenseNames[t]) == 0)
            return static_cast<Tense>(t);
    }
    return InvalidTense;
}

String TenseName(Tense tense)
{
    const int t = static_cast<int>(tense);
    // InvalidTense equals TenseCount, 16, so it takes this branch instead of reading one entry
    // past the table.
    if (t < 0 || t >= TenseCount)
        return String(L"Error");
    return String(tenseNames[t]);
}

SVArray<Tense, Tense> TensesFromNames(const VArray<String, String>& names)
{
    SVArray<Tense, Tense> tenses;
    for (std::uint64_t i = 0; i < names.GetCount(); ++i)
        tenses.Append(TenseFromName(names[i]));
    return tenses;
}

} // namespace Tesk
