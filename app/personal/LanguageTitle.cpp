#include "app/personal/LanguageTitle.h"

#include "core/text/TextTokenizer.h"
#include "course/languages/CourseLanguages.h"
#include "course/languages/LanguageSentence.h"

LanguageTitle::LanguageTitle(const Tesk::Map<HardCodedLanguageData, Tesk::String>& table)
    : languageData(table)
{
}

Tesk::String LanguageTitle::GetLanguageFromTitle(const Tesk::String& title) const
{
    Tesk::TextTokenizer words(title);
    Tesk::String word;
    Tesk::String last;
    Tesk::String beforeLast;
    while (words.GetNextToken(word))
    {
        beforeLast = last;
        last = word;
    }
    // German puts the verb after the language: "Spanisch lernen".
    if (last == Tesk::String(L"lernen"))
        last = beforeLast;
    if (last.IsEmpty())
        return Tesk::String();

    // Names are compared without surrounding blanks, whole and case-sensitively; the first record
    // and entry to match decides.
    for (std::uint64_t record = 0; record < languageData.GetCount(); ++record)
    {
        const HardCodedLanguageData& names = languageData.GetValue(record);
        for (std::uint64_t i = 0; i < names.GetCount(); ++i)
        {
            Tesk::String name(names.GetKey(i));
            if (name.Trim() == last)
                return names.GetValue(i);
        }
    }
    // A label may name the language inside a phrase, as its language writes it there: Spanish
    // writes "Aprender inglés", where the name standing alone is "Inglés".
    for (const Tesk::CourseLanguage& writer : Tesk::courseLanguages)
        for (const Tesk::CourseLanguage& named : Tesk::courseLanguages)
            if (Tesk::SentenceName(Tesk::String(writer.name), Tesk::String(named.name), false) == last)
                return Tesk::String(named.name);
    // A page or value written by an earlier version may still use a name the table no longer has.
    return LanguageOfFormerName(last);
}
