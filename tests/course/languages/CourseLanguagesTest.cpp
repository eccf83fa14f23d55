// The one table of the course languages: the names it accepts, and the order that the tables kept
// per language elsewhere rely on.

#include "course/languages/CourseLanguages.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <set>
#include <string>

namespace CourseLanguagesTestCases
{

using Tesk::String;

TEST(CourseLanguages, OnlyTheExactEnglishNameIsACourseLanguage)
{
    const struct
    {
        const wchar_t* name;
        bool accepted;
    } cases[] = {
        {L"Dutch", true},     {L"English", true}, {L"French", true},    {L"German", true},
        {L"Italian", true},   {L"Spanish", true}, {L"spanish", false},  {L"SPANISH", false},
        {L"Spanish ", false}, {L" Dutch", false}, {L"Span", false},     {L"Español", false},
        {L"Korbish", false},  {L"", false},       {L"../Dutch", false}, {L"Dutch_English", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Tesk::IsCourseLanguage(String(c.name)), c.accepted) << String(c.name).ToStdString();
        EXPECT_EQ(Tesk::FindCourseLanguage(String(c.name)) != nullptr, c.accepted);
    }
}

TEST(CourseLanguages, TheTableRunsInTheOrderOfTheEnglishNamesWithOneCodeEach)
{
    std::set<std::string> codes;
    for (int i = 0; i < Tesk::courseLanguageCount; ++i)
    {
        const Tesk::CourseLanguage& language = Tesk::courseLanguages[i];
        const std::string name = String(language.name).ToStdString();
        if (i > 0)
        {
            EXPECT_LT(String(Tesk::courseLanguages[i - 1].name).ToStdString(), name);
        }
        EXPECT_EQ(String(language.code).Length(), 2u) << name;
        EXPECT_TRUE(codes.insert(String(language.code).ToStdString()).second) << name;
        EXPECT_FALSE(String(language.sampleSentence).IsEmpty()) << name;
        EXPECT_EQ(String(language.mainCountry).Length(), 2u) << name;
        EXPECT_EQ(Tesk::FindCourseLanguage(String(language.name)), &language);
    }
    EXPECT_EQ(String(Tesk::FindCourseLanguage(String(L"German"))->code).ToStdString(), "de");
}

// The voice pages speak a language's sample sentence to its learner and to its native speaker
// alike. The courses say tu, du and jij, while the Dutch, French and German interfaces say u,
// vous and Sie: there the sentence addresses nobody, whereas Italian and Spanish say tu in both.
TEST(CourseLanguages, ASampleSentenceSaysYouOnlyAsBothTheCourseAndTheInterfaceDo)
{
    const struct
    {
        const wchar_t* language;
        std::set<std::wstring> unshared; // words of address that the course or the interface lacks
    } cases[] = {
        {L"Dutch", {L"u", L"uw", L"U", L"Uw", L"jij", L"je", L"jou", L"jouw", L"Jij", L"Je", L"jullie"}},
        {L"English", {}},
        {L"French",
         {L"vous", L"votre", L"vos", L"Vous", L"Votre", L"tu", L"te", L"toi", L"ton", L"ta", L"tes", L"Tu"}},
        {L"German", {L"Sie", L"Ihre", L"Ihr", L"Ihnen", L"du", L"dein", L"deine", L"dich", L"dir", L"Du"}},
        {L"Italian", {L"Lei", L"Sua", L"Suo", L"voi", L"vostra", L"vostro"}},
        {L"Spanish", {L"usted", L"Usted", L"ustedes", L"vosotros", L"vuestro", L"vuestra"}},
    };
    for (const auto& c : cases)
    {
        const Tesk::CourseLanguage* language = Tesk::FindCourseLanguage(String(c.language));
        ASSERT_NE(language, nullptr);
        const std::wstring sentence(language->sampleSentence);
        std::wstring word;
        for (const wchar_t letter : sentence + L" ")
            if (std::iswalpha(static_cast<wint_t>(letter)) || letter > 0x7F)
                word += letter;
            else
            {
                EXPECT_EQ(c.unshared.count(word), 0u) << String(c.language).ToStdString() << ": \""
                                                      << String(sentence.c_str()).ToStdString() << "\"";
                word.clear();
            }
    }
}

} // namespace CourseLanguagesTestCases
