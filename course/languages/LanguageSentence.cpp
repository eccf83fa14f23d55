#include "course/languages/LanguageSentence.h"

#include "course/languages/CourseLanguages.h"

namespace Tesk
{

namespace
{

/** How one language writes the six names inside a sentence, in the order of courseLanguages.
    Every form begins with an ASCII letter, which is all the capital at a sentence's start needs. */
struct SentenceNames
{
    const wchar_t* bare[courseLanguageCount];
    const wchar_t* withArticle[courseLanguageCount];
};

// One row per writing language, in the order of courseLanguages. German writes no article before
// a language's name in these sentences ("Stimmen für Englisch"); the names are those of the
// built-in language data, in lower case where the language writes them so inside a sentence
// (French, Italian, Spanish); the built-in data names each language on its own, with a capital.
const SentenceNames writers[courseLanguageCount] = {
    {{L"Nederlands", L"Engels", L"Frans", L"Duits", L"Italiaans", L"Spaans"},
     {L"het Nederlands", L"het Engels", L"het Frans", L"het Duits", L"het Italiaans", L"het Spaans"}},
    {{L"Dutch", L"English", L"French", L"German", L"Italian", L"Spanish"},
     {L"Dutch", L"English", L"French", L"German", L"Italian", L"Spanish"}},
    {{L"n\u00E9erlandais", L"anglais", L"fran\u00E7ais", L"allemand", L"italien", L"espagnol"},
     {L"le n\u00E9erlandais", L"l'anglais", L"le fran\u00E7ais", L"l'allemand", L"l'italien", L"l'espagnol"}},
    {{L"Niederl\u00E4ndisch", L"Englisch", L"Franz\u00F6sisch", L"Deutsch", L"Italienisch", L"Spanisch"},
     {L"Niederl\u00E4ndisch", L"Englisch", L"Franz\u00F6sisch", L"Deutsch", L"Italienisch", L"Spanisch"}},
    {{L"olandese", L"inglese", L"francese", L"tedesco", L"italiano", L"spagnolo"},
     {L"l'olandese", L"l'inglese", L"il francese", L"il tedesco", L"l'italiano", L"lo spagnolo"}},
    {{L"holand\u00E9s", L"ingl\u00E9s", L"franc\u00E9s", L"alem\u00E1n", L"italiano", L"espa\u00F1ol"},
     {L"el holand\u00E9s", L"el ingl\u00E9s", L"el franc\u00E9s", L"el alem\u00E1n", L"el italiano",
      L"el espa\u00F1ol"}},
};

int IndexOf(const String& language)
{
    for (int i = 0; i < courseLanguageCount; ++i)
        if (language == courseLanguages[i].name)
            return i;
    return -1;
}

/** What a place asks for: which language, whether with its article, whether with a capital. */
struct NamePlace
{
    const wchar_t* text; // between the braces
    bool second;
    bool article;
    bool capital;
};

const NamePlace places[] = {
    {L"language", false, false, false},     {L"Language", false, false, true},
    {L"the language", false, true, false},  {L"The language", false, true, true},
    {L"language 2", true, false, false},    {L"Language 2", true, false, true},
    {L"the language 2", true, true, false}, {L"The language 2", true, true, true},
};

/** The place written inside a pair of braces; null when it is none. */
const NamePlace* FindPlace(const String& inside)
{
    for (const NamePlace& place : places)
        if (inside == place.text)
            return &place;
    return nullptr;
}

String Capitalised(String name)
{
    if (!name.IsEmpty() && name[0] >= L'a' && name[0] <= L'z')
        name[0] = static_cast<wchar_t>(name[0] - L'a' + L'A');
    return name;
}

} // namespace

String SentenceName(const String& writer, const String& language, bool withArticle)
{
    const int row = IndexOf(writer);
    const int column = IndexOf(language);
    if (row < 0 || column < 0)
        return String();
    const SentenceNames& names = writers[row];
    return String(withArticle ? names.withArticle[column] : names.bare[column]);
}

String NameLanguagesIn(const wchar_t* english, const String& translated, const String& writer,
                       const String& first, const String& second)
{
    const String englishText(english);
    String sentence = translated;
    String language = writer;
    // Without a translation of its own, or in a language we cannot write, the sentence is English.
    if (IndexOf(writer) < 0 || (!(writer == L"English") && translated == englishText))
    {
        sentence = englishText;
        language = String(L"English");
    }

    String result;
    unsigned long at = 0;
    while (at < sentence.Length())
    {
        const int open = sentence.Find(String(L"{"), at);
        const int close = open < 0 ? -1 : sentence.Find(String(L"}"), static_cast<unsigned long>(open));
        if (close < 0)
            break;
        const auto from = static_cast<unsigned long>(open);
        const auto to = static_cast<unsigned long>(close);
        result << sentence.Mid(at, from - at);
        const NamePlace* place = FindPlace(sentence.Mid(from + 1, to - from - 1));
        if (place == nullptr)
        {
            // Not a place: the opening brace stays, and the search goes on after it.
            result << L"{";
            at = from + 1;
            continue;
        }
        const String& named = place->second ? second : first;
        String name = SentenceName(language, named, place->article);
        if (name.IsEmpty())
            name = named;
        result << (place->capital ? Capitalised(name) : name);
        at = to + 1;
    }
    result << sentence.Mid(at);
    return result;
}

} // namespace Tesk
