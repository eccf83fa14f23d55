// Sentences about languages, written whole in each language with places for the names: the name
// in the form the sentence needs there (lower case and the article in French and Italian, lower
// case in Spanish, "het" in Dutch, capitalised in German), English where the sentence has no
// translation.

#include "course/languages/LanguageSentence.h"

#include "course/languages/CourseLanguages.h"

#include <gtest/gtest.h>

#include <string>

namespace LanguageSentenceTestCases
{

using Tesk::String;

std::string Utf8(const String& text)
{
    return text.ToStdString();
}

TEST(LanguageSentence, EachLanguagePutsTheNameInTheFormItsSentenceNeeds)
{
    const struct
    {
        const wchar_t* english;
        const char* translated; // UTF-8
        const wchar_t* writer;
        const wchar_t* first;
        const wchar_t* second;
        const char* result;
    } cases[] = {
        {L"Voices in {language}", "Voices in {language}", L"English", L"Spanish", L"", "Voices in Spanish"},
        {L"Voices in {language}", "Voix en {language}", L"French", L"English", L"", "Voix en anglais"},
        {L"Voices in {language}", "Voci in {language}", L"Italian", L"English", L"", "Voci in inglese"},
        {L"Voices in {language}", "Stimmen f\xC3\xBCr {language}", L"German", L"French", L"",
         "Stimmen f\xC3\xBCr Franz\xC3\xB6sisch"},
        {L"Voices in {language}", "Stimmen f\xC3\xBCr {language}", L"German", L"Dutch", L"",
         "Stimmen f\xC3\xBCr Niederl\xC3\xA4ndisch"},
        // Inside a sentence Spanish writes the name in lower case.
        {L"Voices in {language}", "Voces en {language}", L"Spanish", L"Dutch", L"",
         "Voces en holand\xC3\xA9s"},
        {L"Voices in {language}", "Stemmen in {the language}", L"Dutch", L"French", L"",
         "Stemmen in het Frans"},
        {L"for {the language}.", "pour {the language}.", L"French", L"English", L"", "pour l'anglais."},
        {L"for {the language}.", "pour {the language}.", L"French", L"Dutch", L"",
         "pour le n\xC3\xA9"
         "erlandais."},
        {L"for {the language}.", "per {the language}.", L"Italian", L"Spanish", L"", "per lo spagnolo."},
        {L"for {the language}.", "per {the language}.", L"Italian", L"German", L"", "per il tedesco."},
        {L"for {the language}.", "para {the language}.", L"Spanish", L"English", L"",
         "para el ingl\xC3\xA9s."},
        // At a sentence's start the name takes a capital, with or without its article.
        {L"{Language} for people who speak {language 2}", "{Language} per chi parla {language 2}", L"Italian",
         L"English", L"Italian", "Inglese per chi parla italiano"},
        {L"{Language} for people who speak {language 2}", "{Language} para personas que hablan {language 2}",
         L"Spanish", L"English", L"Spanish", "Ingl\xC3\xA9s para personas que hablan espa\xC3\xB1ol"},
        {L"Listen! {The language} spoken badly like {language 2}", "{The language} et {the language 2}",
         L"French", L"English", L"French",
         "L'anglais et le fran\xC3\xA7"
         "ais"},
        // Without a translation of its own the sentence stays whole in English.
        {L"Voices in {language}", "Voices in {language}", L"French", L"English", L"", "Voices in English"},
        {L"Voices in {language}", "Voix en {language}", L"Korbish", L"English", L"", "Voices in English"},
        // What is not a place stays; a name that is not a course language goes in as given.
        {L"x", "{language 3} {Language} {the Language} {x", L"German", L"Italian", L"",
         "{language 3} Italienisch {the Language} {x"},
        {L"x", "{language}: {language 2}", L"German", L"Korbish", L"", "Korbish: "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(Tesk::NameLanguagesIn(c.english, String(c.translated), String(c.writer),
                                             String(c.first), String(c.second))),
                  c.result)
            << c.translated;
}

TEST(LanguageSentence, EveryLanguageWritesEveryNameWithAndWithoutItsArticle)
{
    for (const Tesk::CourseLanguage& writer : Tesk::courseLanguages)
        for (const Tesk::CourseLanguage& named : Tesk::courseLanguages)
        {
            const String bare = Tesk::SentenceName(String(writer.name), String(named.name), false);
            const String withArticle = Tesk::SentenceName(String(writer.name), String(named.name), true);
            SCOPED_TRACE(Utf8(String(writer.name)) + " " + Utf8(String(named.name)));
            ASSERT_FALSE(bare.IsEmpty());
            // The form ends in the bare name, and starts with a letter a capital can be made of.
            ASSERT_GE(withArticle.Length(), bare.Length());
            EXPECT_EQ(withArticle.Right(bare.Length()), bare);
            EXPECT_TRUE((withArticle[0] >= L'a' && withArticle[0] <= L'z') ||
                        (withArticle[0] >= L'A' && withArticle[0] <= L'Z'));
        }
    EXPECT_TRUE(Tesk::SentenceName(String(L"French"), String(L"Korbish"), false).IsEmpty());
    EXPECT_TRUE(Tesk::SentenceName(String(L"Korbish"), String(L"French"), true).IsEmpty());
}

} // namespace LanguageSentenceTestCases
