#pragma once

// The verb element of a course item ("Verb" learning-infinitive English-infinitive persons
// tenses): each time a sentence is built it draws one of the persons and one of the tenses that
// the line allows and yields the learning form and the native form of that person and tense,
// so the two always agree.

#include "course/model/Element.h"
#include "course/verbs/Tense.h"
#include "course/verbs/VerbTable.h"

namespace Tesk
{

class VerbPair : public Element
{
public:
    // Copies everything. persons are person numbers 1 to 6 and tenses may hold InvalidTense;
    // both keep the script's order and duplicates, so an entry written twice is drawn twice as
    // often.
    VerbPair(Module* owner, const String& learningInfinitive, const String& nativeInfinitive,
             const SVArray<int, int>& persons, const SVArray<Tense, Tense>& tenses);

    // Overwrites both texts with one conjugated pair; the texts passed in are not read. Throws
    // the map's ErrorInfo* "Unable to find keyed item in map" when the learning table lacks the
    // infinitive or the tense (both texts then unchanged), or the native table does (the
    // learning text is then already set). An element with no person or no tense, or a person
    // outside 1 to 6, throws an ErrorInfo* of its own rather than read outside its lists.
    void GetTexts(String& learning, String& native) override;
    SafeItem<Element> Clone() override;

    /** Appends the (learning form, native form) pair of every person and tense the line allows,
        each once, persons in the line's order and the tenses within each: the forms a sentence
        built from the element can say. A form that either table lacks is left out; nothing is
        thrown. Takes GenerationSection() while it reads the tables. */
    void ListForms(NonSortableVArray<pair<String, String>, pair<String, String>>& forms) const;

    const String& GetLearningInfinitive() const { return learningInfinitive; }
    const String& GetNativeInfinitive() const { return nativeInfinitive; }
    const SVArray<int, int>& GetPersons() const { return persons; }
    const SVArray<Tense, Tense>& GetTenses() const { return tenses; }

    // The learning and the native language's verbs. A language load empties both and fills them
    // from the two verb folders; generation reads them. Both are guarded by GenerationSection().
    static VerbTable learningVerbs;
    static VerbTable nativeVerbs;

private:
    String learningInfinitive;
    String nativeInfinitive;
    SVArray<int, int> persons;
    SVArray<Tense, Tense> tenses;
};

// Empties both verb tables and fills them from the verb folders of the two languages, the
// learning language first; the native folder is read only when the learning one succeeded.
// Takes GenerationSection(), so that no sentence is built from half-filled tables.
[[nodiscard]] ErrorInfo* ReloadVerbTables(const String& learningFolder, const String& nativeFolder);

} // namespace Tesk
