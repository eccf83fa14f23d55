// The one table of the course languages: the names it accepts, and the order that the tables kept
// per language elsewhere rely on.

#include "course/languages/CourseLanguages.h"

#include <gtest/gtest.h>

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

} // namespace CourseLanguagesTestCases
