/*
 * Picks one person and one tense for a verb element and reads the same slot of two shared tables,
 * so the learning and native forms agree. ReloadVerbTables fills those tables and must run before
 * the other methods can find a verb. GetTexts draws at random and throws when a form is missing,
 * while ListForms walks every combination and leaves missing ones out. ListForms and
 * ReloadVerbTables take the generation lock themselves; GetTexts takes none, so its caller must
 * hold it.
 */
#include "course/verbs/VerbPair.h"

#include "core/util/Random.h"
#include "course/model/GenerationLock.h"
#include "course/verbs/VerbFileReader.h"

namespace Tesk
{

VerbTable VerbPair::learningVerbs;
VerbTable VerbPair::nativeVerbs;

VerbPair::VerbPair(Module* owner_, const String& learningInfinitive_, const String& nativeInfinitive_,
                   const SVArray<int, int>& persons_, const SVArray<Tense, Tense>& tenses_)
    : Element(owner_), learningInfinitive(learningInfinitive_), nativeInfinitive(nativeInfinitive_),
      persons(persons_), tenses(tenses_)
{
}

void VerbPair::GetTexts(String& learning, String& native)
{
    // Both lists must be non-empty before the draws: a count of 0 minus 1 would wrap to a huge
    // bound. With three persons the bound is 2, the last index.
    if (persons.GetCount() == 0 || tenses.GetCount() == 0)
        throw MakeErrorInfo(String(L"Verb has no person or no tense to choose from:"), learningInfinitive);
    // Person first, then tense: two independent draws over the lists as written.
    const int person = persons[Random(static_cast<unsigned int>(persons.GetCount() - 1))];
    const Tense tense = tenses[Random(static_cast<unsigned int>(tenses.GetCount() - 1))];
    if (person < 1 || person > 6)
        throw MakeErrorInfo(String(L"Verb person must be a number from 1 to 6:"), person);

    // The tense was not checked above; the keyed lookup throws for one that the table lacks.
    const PersonForms& learningForms = learningVerbs[learningInfinitive][tense];
    if (learningForms.GetCount() < static_cast<std::uint64_t>(person))
        throw MakeErrorInfo(String(L"Verb has no such person:"), learningInfinitive);
    learning = learningForms[person - 1];

    const PersonForms& nativeForms = nativeVerbs[nativeInfinitive][tense];
    if (nativeForms.GetCount() < static_cast<std::uint64_t>(person))
        throw MakeErrorInfo(String(L"Verb has no such person:"), nativeInfinitive);
    native = nativeForms[person - 1];
}

SafeItem<Element> VerbPair::Clone()
{
    return SafeItem<Element>(new VerbPair(owner, learningInfinitive, nativeInfinitive, persons, tenses));
}

void VerbPair::ListForms(NonSortableVArray<pair<String, String>, pair<String, String>>& forms) const
{
    CritSectionLock lock(GenerationSection());
    // FindValue gives null where the index operator would throw, which is what lets this method
    // stay silent about a missing verb.
    const Conjugation* learning = learningVerbs.FindValue(learningInfinitive);
    const Conjugation* native = nativeVerbs.FindValue(nativeInfinitive);
    if (learning == nullptr || native == nullptr)
        return;
    SVArray<int, int> seen; // person * 100 + tense of each form listed, kept in order
    for (std::uint64_t p = 0; p < persons.GetCount(); ++p)
        for (std::uint64_t t = 0; t < tenses.GetCount(); ++t)
        {
            const int person = persons[p];
            const Tense tense = tenses[t];
            const PersonForms* learningForms = learning->FindValue(tense);
            const PersonForms* nativeForms = native->FindValue(tense);
            // Person 2 with tense value 3 gives 203. Keys stay distinct as long as tense values
            // lie from 0 to 99.
            const int key = person * 100 + static_cast<int>(tense);
            // Person 0 would pass both count tests and then index with -1, so it is refused first.
            // The null tests must precede the counts that dereference the pointers.
            if (person < 1 || learningForms == nullptr || nativeForms == nullptr ||
                learningForms->GetCount() < static_cast<std::uint64_t>(person) ||
                nativeForms->GetCount() < static_cast<std::uint64_t>(person) || seen.Find(key) != -1)
                continue;
            seen.AddSorted(key);
            forms.Add(pair<String, String>((*learningForms)[static_cast<std::uint64_t>(person - 1)],
                                           (*nativeForms)[static_cast<std::uint64_t>(person - 1)]));
        }
}

ErrorInfo* ReloadVerbTables(const String& learningFolder, const String& nativeFolder)
{
    // Held across both reads. The tables are emptied first because the reader only adds, and
    // adding a known infinitive makes a second entry.
    CritSectionLock lock(GenerationSection());
    VerbPair::learningVerbs.RemoveAll();
    VerbPair::nativeVerbs.RemoveAll();
    // After a failure here the learning table keeps the verbs read so far and the native table
    // stays empty.
    if (ErrorInfo* error = ReadVerbFiles(learningFolder, VerbPair::learningVerbs))
        return error;
    return ReadVerbFiles(nativeFolder, VerbPair::nativeVerbs);
}

} // namespace Tesk
