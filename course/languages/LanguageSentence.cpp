#include "course/languages/LanguageSentence.h"

#include "course/languages/CourseLanguages.h"
#include "course/languages/SentenceNames.h"

namespace Tesk
{

namespace
{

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
    const SentenceNames& names = sentenceNames[row];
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
