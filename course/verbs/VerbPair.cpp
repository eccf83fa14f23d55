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
    if (persons.GetCount() == 0 || tenses.GetCount() == 0)
        throw MakeErrorInfo(String(L"Verb has no person or no tense to choose from:"), learningInfinitive);
    // Person first, then tense: two independent draws over the lists as written.
    const int person = persons[Random(static_cast<unsigned int>(persons.GetCount() - 1))];
    const Tense tense = tenses[Random(static_cast<unsigned int>(tenses.GetCount() - 1))];
    if (person < 1 || person > 6)
        throw MakeErrorInfo(String(L"Verb person must be a number from 1 to 6:"), person);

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

ErrorInfo* ReloadVerbTables(const String& learningFolder, const String& nativeFolder)
{
    CritSectionLock lock(GenerationSection());
    VerbPair::learningVerbs.RemoveAll();
    VerbPair::nativeVerbs.RemoveAll();
    if (ErrorInfo* error = ReadVerbFiles(learningFolder, VerbPair::learningVerbs))
        return error;
    return ReadVerbFiles(nativeFolder, VerbPair::nativeVerbs);
}

} // namespace Tesk
